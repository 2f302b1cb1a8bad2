#!/usr/bin/env bash
# needs: gui
# needs: standins
# The program built against the stand-ins, signed in: Start on "/" checks the credit, creates a
# document at the REST stand-in, moves to "/r?doc_num=…&rec=true…" and the recording starts there
# by itself (the microphone from a private PulseAudio, the session on the media-server stand-in).
# Once the recording has run a minute, that minute is charged to the new document.
source "$(dirname "$0")/lib.sh"
start_signed_in_services
start_pulse
start_xvfb

# The test's namespace has only a loopback: the web engine may use it for WebRTC, and (the
# microphone coming from native capture, not getUserMedia) shows its host candidates as
# addresses rather than mDNS names, which the media-server stand-in cannot resolve.
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns" start_program
wait_for_page || fail "the page did not load"
sign_in_program record-access record-refresh /

rest_log() { curl -sf "$REST_STANDIN/__control/requests"; }
# The calls to a REST path, as "METHOD body" lines.
rest_calls() {
  rest_log | node -e '
    const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
    for (const r of log) if (!r.preflight && r.path === process.argv[1]) console.log(r.method + " " + r.body);
  ' "$1"
}

# Every URL the page moves to, in order, from before the press on.
got=$(page_eval '(async () => {
    for (let i = 0; i < 200 && !document.querySelector("[data-record-button]"); i++) await new Promise((r) => setTimeout(r, 100));
    const button = document.querySelector("[data-record-button]");
    if (!button) return "no record button";
    window.__urls = [];
    for (const name of ["pushState", "replaceState"]) {
      const original = history[name].bind(history);
      history[name] = (state, title, url) => { window.__urls.push(String(url)); return original(state, title, url); };
    }
    button.click();
    return location.pathname;
  })()' 30)
[ "$got" = '{"value":"/"}' ] || fail "pressing Start on /: $got"

# (The document list is read too, at every change of the open document: only the creations count.)
creations() { rest_calls /api/log/doc | grep '^POST' || true; }
wait_until '[ -n "$(creations)" ]' 20 || fail "no document was created; REST log: $(rest_log | head -c 1500)"
[ "$(creations)" = 'POST {"docName":"Untitled"}' ] || fail "document creation: $(creations)"
[ "$(rest_calls /api/user/credit | head -1)" = 'GET ' ] || fail "no credit check before the document: $(rest_calls /api/user/credit)"
pass "Start on / checks the credit and creates the document \"Untitled\""

got=$(page_eval '(async () => {
    for (let i = 0; i < 100 && location.pathname !== "/r"; i++) await new Promise((r) => setTimeout(r, 100));
    return { path: location.pathname, first: window.__urls[0] ?? null };
  })()' 20)
echo "$got" | grep -Eq '"path":"/r"' || fail "the page did not move to /r: $got"
echo "$got" | grep -Eq '"first":"/r\?doc_num=1&mode=offline&rec=true&inputLang=[^&"]+&outputLang=[^&"]+&enableTTS=(true|false)(&deviceId=[^&"]+)?"' ||
  fail "the recording route: $got"
pass "the page moves to /r?doc_num=1&…&rec=true…"

recording_flag() {
  page_eval '(async () => {
    for (let i = 0; i < 300; i++) {
      const text = document.querySelector("[data-record-button]")?.textContent;
      if (text === "Stop") return text;
      await new Promise((r) => setTimeout(r, 100));
    }
    return document.querySelector("[data-record-button]")?.textContent ?? null;
  })()' 40
}
got=$(recording_flag)
[ "$got" = '{"value":"Stop"}' ] || fail "the recording did not start by itself: $got; log: $(grep -v socket_manager "$WORK/vemora.log" | tail -20)"
check "the recording route lost its rec key" 'location.search.includes("rec=") ? location.search : "none"' '{"value":"none"}'
media=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$TESTS/../../web/e2e/standins/program.env")
got=$(curl -sf "$media/__control/requests" | node -e '
  const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
  console.log(log.filter((r) => r.route === "subscribe" && !r.preflight).map((r) => r.json.docNum).join(" "));
')
[ "$got" = "1 1::desktop" ] || [ "$got" = "1::desktop 1" ] || fail "the sessions do not record into document 1: $got"
pass "the recording starts on /r by itself, into document 1"

# The first whole minute is charged to the new document, and the views are told.
page_eval "window.__credit = []; window.addEventListener('credit-update', (e) => window.__credit.push(e.detail)); true" >/dev/null
wait_until '[ -n "$(rest_calls /api/user/credit/decrease)" ]' 75 || fail "no minute was charged after 75 s: $(rest_log | tail -c 800)"
[ "$(rest_calls /api/user/credit/decrease)" = 'POST {"docNum":"1","elapsedMinute":1}' ] || fail "the charge: $(rest_calls /api/user/credit/decrease)"
got=$(page_eval '(async () => { for (let i = 0; i < 50 && window.__credit.length === 0; i++) await new Promise((r) => setTimeout(r, 100)); return window.__credit; })()')
[ "$got" = '{"value":[{"minLeft":599}]}' ] || fail "credit-update: $got"
pass "the first minute is charged to document 1 and credit-update tells the views"

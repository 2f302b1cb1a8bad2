#!/usr/bin/env bash
# needs: gui
# needs: standins
# needs: a quiet machine
# runs on: pulseaudio pipewire
# `scripts/start --local` as a user meets it, on a private display, sound server and keyring: a port
# already taken stops it with a message naming the port and nothing left running; a ring that
# another program's driver serves is named at the start, with VEMORA_VMIC_RING; then the login
# button opens the local sign-in page (the browser stand-in fetches it and follows its redirect
# to the program's callback), the overlay is signed in, Start records a tone from the microphone,
# its caption and interpretation appear, parec on the virtual microphone hears the returned voice
# after the tone itself, Stop ends the recording; in Meeting Record Mode the virtual microphone
# hears the tone but not the voice returned, a second start while it runs says so, and Ctrl-C
# during a recording releases its sessions and leaves no process behind; the next start keeps
# the user signed in.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
source "$(dirname "$0")/local_mode_helpers.sh"
start_local_desktop

# The system browser: records the address, fetches it and follows the redirect, as a browser does.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<STANDIN
#!/bin/sh
printf '%s\n' "\$1" >>"$WORK/opened"
curl -sS -L --max-redirs 1 -o "$WORK/browser-page" -w '%{url_effective} %{http_code}\n' "\$1" >>"$WORK/browser.log" 2>&1
STANDIN
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"

# 1. A port in use.
python3 -c 'import socket, sys, time; s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); time.sleep(60)' \
  "${MEDIA##*:}" &
blocker=$!
track_pid $blocker
wait_until "curl -s -m 1 '$MEDIA' -o /dev/null; [ \$? -ne 7 ]" 10 || fail "the blocking listener did not start"
start_local
wait_until "! kill -0 $START_PID" 30 || fail "a start with a port in use did not end: $(cat "$WORK/start.log")"
status=0; wait $START_PID || status=$?
[ "$status" -ne 0 ] || fail "a start with a port in use succeeded"
grep -q "port ${MEDIA##*:} (the media server stand-in) is in use" "$WORK/start.log" || fail "no message naming the port: $(cat "$WORK/start.log")"
! grep -q '    at ' "$WORK/start.log" || fail "a stack trace instead of a message: $(cat "$WORK/start.log")"
[ -z "$(left_behind)" ] || fail "left running after the failed start: $(left_behind)"
curl -s -m 2 "$REST/api/auth" -o /dev/null && fail "the REST stand-in still listens after the failed start"
kill $blocker; wait $blocker 2>/dev/null || true
pass "a port in use stops the start with a message naming it, and nothing is left running"

# 2. The ring served by another program's driver (played here by a process that holds the ring
# as a driver does): the start says so, naming VEMORA_VMIC_RING, and goes on.
python3 "$TESTS/blackbox/ring_holder.py" "$VEMORA_VMIC_RING" >"$WORK/holder.out" 2>&1 &
holder=$!
track_pid $holder
wait_until "grep -qx serving '$WORK/holder.out'" 10 || fail "the ring holder: $(cat "$WORK/holder.out")"
start_local
said="vemora --local: the virtual microphone's ring $VEMORA_VMIC_RING is served by another driver, which the program cannot use: its Install will fail. Set VEMORA_VMIC_RING to another name (such as VEMORA_VMIC_RING=/vemora_vmic_local) to run the local mode's own driver."
wait_until "grep -qxF \"$said\" '$WORK/start.log'" 60 || fail "no word of the other driver: $(cat "$WORK/start.log")"
! grep -q "did not come up" "$WORK/start.log" || fail "$(grep "did not come up" "$WORK/start.log")"
ctrl_c_ends_all
kill $holder; wait $holder 2>/dev/null || true
pass "a ring served by another driver is named at the start, with VEMORA_VMIC_RING"

# 3. The whole road, on a desktop whose virtual microphone driver already runs (its autostart):
# the local mode's own driver leaves the ring to it, and says nothing of a driver that did not
# come up.
"$TOP/build/vemora-vmicd" 2>"$WORK/autostarted-vmicd.log" &
autostarted=$!
track_pid $autostarted
wait_until 'grep -q "ready: " "$WORK/autostarted-vmicd.log"' 20 || fail "the autostarted driver: $(cat "$WORK/autostarted-vmicd.log")"
CDP_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
export CDP_PORT QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$CDP_PORT" QT_LOGGING_RULES="js.info=true"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
start_page_eval_server
start_local
wait_for_page || fail "the page did not load: $(tail -20 "$WORK/start.log")"

got=$(page_eval '(async () => {
    for (let i = 0; i < 300 && !document.querySelector("[data-login-button]"); i++) await new Promise((r) => setTimeout(r, 100));
    const button = document.querySelector("[data-login-button]");
    if (!button) return location.pathname + ": no login button";
    button.click();
    return button.textContent;
  })()' 40)
[ "$got" = '{"value":"Log In"}' ] || fail "the login page: $got"
wait_until "[ -s '$WORK/browser.log' ]" 15 || fail "the browser was not asked to open the sign-in page: $(cat "$WORK/opened" 2>/dev/null)"
[[ "$(cat "$WORK/opened")" =~ ^$(address NEXT_PUBLIC_AUTH_WEB_BASE)/desktop-auth\?port=[0-9]+\&nonce=[0-9a-f]{16}$ ]] ||
  fail "opened $(cat "$WORK/opened")"
[[ "$(cat "$WORK/browser.log")" =~ ^http://127\.0\.0\.1:[0-9]+/callback\?nonce=[0-9a-f]{16}\&access=local-access-[0-9a-f]+\&refresh=local-refresh-[0-9a-f]+\ 200$ ]] ||
  fail "the sign-in page did not send the browser to the program's callback: $(cat "$WORK/browser.log")"
grep -q '로그인 완료' "$WORK/browser-page" || fail "the browser shows: $(cat "$WORK/browser-page")"
pass "the login button opens the local sign-in page, which sends the browser to the program's callback"

# The route and the enabled record button's text once they are $1 and $2, or what they are after 30 s.
record_button_becomes() {
  page_eval "(async () => {
    const now = () => {
      const b = document.querySelector('[data-record-button]');
      return location.pathname + ' ' + (b ? b.textContent + (b.disabled ? ' (disabled)' : '') : 'no record button');
    };
    for (let i = 0; i < 300 && now() !== '$1 $2'; i++) await new Promise((r) => setTimeout(r, 100));
    return now();
  })()" 40
}

# Signed in: the overlay on "/" with its record button, and the user load answered for the token.
got=$(record_button_becomes / Start)
[ "$got" = '{"value":"/ Start"}' ] || fail "the overlay after the sign-in: $got"
user_loads=$(curl -sf "$REST/__control/requests" | node -e '
  const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
  console.log(log.filter((r) => !r.preflight && r.path === "/api/auth").map((r) => /^Bearer local-access-/.test(r.headers.authorization ?? "") ? "token" : "none").join(" "));')
[[ "$user_loads" == *token* ]] || fail "the user was not loaded with the issued token: $user_loads"
pass "the overlay shows the signed-in user's record button on /"

parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/vmic.raw" &
parec=$!
track_pid $parec
page_eval 'document.querySelector("[data-record-button]").click(), true' >/dev/null
got=$(record_button_becomes /r Stop)
[ "$got" = '{"value":"/r Stop"}' ] || fail "Start did not record: $got; $(grep -E '\[(WebRTC|Audio|VirtualMic)\]' "$WORK/start.log" | tail -5)"
subscribed() { curl -sf "$MEDIA/__control/peers" | grep -q '"docNum":"4","openChannels":\[[^]]*"subscribed"'; }
wait_until subscribed 30 || fail "the microphone session into the new document 4 did not open: $(curl -s "$MEDIA/__control/peers")"
glossary=$(curl -sf "$MEDIA/__control/requests" | node -e '
  const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
  const mic = log.find((r) => r.route === "subscribe" && !r.preflight && r.json.docNum === "4");
  console.log(JSON.stringify(mic?.json.glossaryTerms ?? null));')
[ "$glossary" = '["Vemora","interpretation","stand-in"]' ] || fail "the session did not get the affiliation's glossary: $glossary"
pass "Start records into a new document after the three the local user has, with the affiliation's glossary"

# One stretch of speech: a 1 s tone into the microphone, then quiet.
sox -n -t raw -r 48000 -c 2 -e floating-point -b 32 -L "$WORK/tone.raw" synth 1 sine 440 vol 0.2
pacat --latency-msec=20 --format=float32le --rate=48000 --channels=2 -d vemora_voice_sink "$WORK/tone.raw"
caption_shows() {
  page_eval '(() => {
      const texts = (key) => [...document.querySelectorAll("[data-caption-index] [data-" + key + "]")].map((e) => e.textContent);
      return texts("transcript").some((t) => /^\[local\] speech 1 \([0-9.]+ s\)$/.test(t)) &&
        texts("interpretation").some((t) => t === "[local] interpretation of speech 1");
    })()' | grep -qx '{"value":true}'
}
wait_until caption_shows 20 ||
  fail "no caption of the speech: $(page_eval "document.querySelector('[data-overlay-captions]')?.textContent")"
pass "the stretch of speech shows as a caption with its interpretation"

# The virtual microphone: the tone itself through the mixer, then, after the stand-in's delay,
# the returned voice (its echo of the 1 s tone). A busy machine may delay either, stretch it or
# cut holes into it (the page's capture and mixer run late and the ring drops what it cannot
# place in time), so the verdict asks only what holds at any speed: sound comes first (the
# tone), more comes later than the tone lasts (the voice), and not more than the two of them
# (the voice not twice over). Holes are a figure of scripts/bench's voice-to-meeting run, not of
# this test.
sound_heard() {  # [recording, default the virtual microphone's]
  python3 - "${1:-$WORK/vmic.raw}" <<'PY'
import array, sys
samples = array.array("f")
with open(sys.argv[1], "rb") as f:
    data = f.read()
samples.frombytes(data[: len(data) // 4 * 4])
frame = 480
loud = []
for i in range(0, len(samples) - frame, frame):
    block = samples[i:i + frame]
    loud.append(sum(s * s for s in block) / frame > 0.0001)
# Stretches of loud 10 ms frames, joined over gaps shorter than 200 ms, to show what came when.
found, start, quiet = [], None, 0
for i, is_loud in enumerate(loud + [False] * 20):
    if is_loud:
        start = i if start is None else start
        quiet = 0
    elif start is not None:
        quiet += 1
        if quiet == 20:
            found.append((start, i - 20))
            start = None
# The first sound starts the tone; what sounds from 1.2 s after it on is the voice (the echo
# comes 1.5 s after the tone's start).
first = loud.index(True) if True in loud else None
tone = sum(loud[first:first + 120]) if first is not None else 0
voice = sum(loud[first + 120:]) if first is not None else 0
print(f"{tone * 10} {voice * 10} " + " ".join(f"{a / 100:.2f}-{b / 100:.2f}" for a, b in found))
PY
}
# Read once a second while parec records: the voice counts as heard once 100 ms of it came (holes
# may leave that little of its 1 s; none comes when the return path is broken).
for _ in $(seq 60); do
  read -r tone_ms voice_ms _ <<<"$(sound_heard)"
  [ "${voice_ms:-0}" -ge 100 ] && break
  sleep 1
done
# A while more shows whether the voice comes back again.
sleep 3
kill $parec; wait $parec 2>/dev/null || true
read -r tone_ms voice_ms stretches <<<"$(sound_heard)"
echo "sound on the virtual microphone (s): $stretches; tone $tone_ms ms, voice after it $voice_ms ms"
[ "$tone_ms" -gt 0 ] || fail "parec heard nothing on the virtual microphone"
[ "$voice_ms" -ge 100 ] || fail "parec did not hear the returned voice after the tone: '$stretches'"
# Tone and voice are 1 s each; a voice heard twice would bring a third second.
[ $((tone_ms + voice_ms)) -le 2500 ] ||
  fail "parec heard more voice than the tone was long (it came back more than once): '$stretches'"
pass "parec on the virtual microphone hears the returned voice after the tone"

page_eval 'document.querySelector("[data-record-button]").click(), true' >/dev/null
got=$(record_button_becomes /r Start)
[ "$got" = '{"value":"/r Start"}' ] || fail "the recording did not stop: $got"
cleanups() { curl -sf "$MEDIA/__control/requests" | grep -o '"method":"POST","path":"/api/webrtc/cleanup"' | wc -l; }
wait_until '[ "$(cleanups)" -eq 2 ]' 15 || fail "sessions released at the stop: $(cleanups) of 2"
pass "Stop ends the recording and releases both sessions"

# Meeting Record Mode sends no interpreter voice into the meeting, whatever the server returns:
# the stand-in plays the microphone back all the same, and the page plays that voice on the
# speakers (the default sink, which the microphone does not hear), but the virtual microphone
# carries the tone alone. The speakers show when the voice has come and gone, at any speed.
page_eval 'document.querySelector("[data-control-bar] [data-mode-switch]").click(), true' >/dev/null
got=$(page_eval '(async () => {
    const mode = () => document.querySelector("[data-control-bar] [data-mode-switch]")?.textContent ?? null;
    for (let i = 0; i < 100 && mode() !== "Record"; i++) await new Promise((r) => setTimeout(r, 100));
    return mode();
  })()' 20)
[ "$got" = '{"value":"Record"}' ] || fail "the mode switch did not turn Meeting Record Mode on: $got"
speakers=$(pactl get-default-sink).monitor
parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/vmic-record-mode.raw" &
parec=$!
track_pid $parec
parec -d "$speakers" --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/speakers.raw" &
speakers_parec=$!
track_pid $speakers_parec
page_eval 'document.querySelector("[data-record-button]").click(), true' >/dev/null
got=$(record_button_becomes /r Stop)
[ "$got" = '{"value":"/r Stop"}' ] || fail "Start in Meeting Record Mode did not record: $got"
mode_sent=$(curl -sf "$MEDIA/__control/requests" | node -e '
  const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
  const mic = log.filter((r) => r.route === "subscribe" && !r.preflight && !String(r.json.docNum).endsWith("::desktop")).at(-1);
  console.log(JSON.stringify([mic?.json.isPushToTalkEnabled, mic?.json.enableTTS]));')
[ "$mode_sent" = '[false,false]' ] || fail "the subscribe of the recording in Meeting Record Mode sent [isPushToTalkEnabled, enableTTS] $mode_sent"
pacat --latency-msec=20 --format=float32le --rate=48000 --channels=2 -d vemora_voice_sink "$WORK/tone.raw"
# "loud ms, ms since the last loud frame" of a recording.
loudness() {
  python3 - "$1" <<'PY'
import array, sys
data = open(sys.argv[1], "rb").read()
samples = array.array("f", data[: len(data) // 4 * 4])
frame = 480
loud = [sum(s * s for s in samples[i:i + frame]) / frame > 0.0001 for i in range(0, len(samples) - frame, frame)]
last = max((i for i, v in enumerate(loud) if v), default=None)
print(sum(loud) * 10, (len(loud) - 1 - last) * 10 if last is not None else -1)
PY
}
# The voice played on the speakers, then a second of quiet after it.
voice_over() { read -r loud_ms quiet_ms <<<"$(loudness "$WORK/speakers.raw")"; [ "$loud_ms" -ge 100 ] && [ "$quiet_ms" -ge 1000 ]; }
wait_until voice_over 60 || fail "the returned voice was not played on the speakers: $(loudness "$WORK/speakers.raw")"
kill $parec $speakers_parec; wait $parec $speakers_parec 2>/dev/null || true
read -r tone_ms voice_ms stretches <<<"$(sound_heard "$WORK/vmic-record-mode.raw")"
echo "Meeting Record Mode, on the virtual microphone (s): $stretches; tone $tone_ms ms, voice after it $voice_ms ms; speakers: $(loudness "$WORK/speakers.raw")"
[ "$tone_ms" -gt 0 ] || fail "parec heard no microphone on the virtual microphone in Meeting Record Mode"
[ "$voice_ms" -lt 100 ] || fail "the returned voice went into the meeting in Meeting Record Mode: '$stretches'"
pass "in Meeting Record Mode the virtual microphone carries the microphone and not the returned voice"
page_eval 'document.querySelector("[data-record-button]").click(), true' >/dev/null
[ "$(record_button_becomes /r Start)" = '{"value":"/r Start"}' ] || fail "the recording in Meeting Record Mode did not stop"
wait_until '[ "$(cleanups)" -eq 4 ]' 15 || fail "sessions released at the stop in Meeting Record Mode: $(cleanups) of 4"

# A second start while this one runs says so, and leaves the first alone.
second=0
VEMORA_START_SKIP_SETUP=1 timeout 60 "$TOP/scripts/start" --local >"$WORK/second.log" 2>&1 || second=$?
[ "$second" -ne 0 ] || fail "a second start while one runs succeeded"
grep -q "Vemora's local mode is already running" "$WORK/second.log" || fail "the second start says: $(cat "$WORK/second.log")"
! grep -q 'in use by another program' "$WORK/second.log" || fail "the second start blames another program: $(cat "$WORK/second.log")"
[ "$(record_button_becomes /r Start)" = '{"value":"/r Start"}' ] || fail "the first run was disturbed by the second start"
pass "a second start while one runs says that the local mode is already running"

! grep -q "did not come up" "$WORK/start.log" || fail "with a driver running: $(grep "did not come up" "$WORK/start.log")"
[ "$(pids_with_env vemora-vmicd "VEMORA_VMIC_RING=$VEMORA_VMIC_RING")" = "$autostarted" ] ||
  fail "drivers of the ring beside the autostarted one: $(pids_with_env vemora-vmicd "VEMORA_VMIC_RING=$VEMORA_VMIC_RING" | xargs)"
pass "a driver already serving the ring is left to serve it"
kill -TERM $autostarted; wait $autostarted || fail "the autostarted driver did not end cleanly"

# Ctrl-C: SIGINT to the script's process group.
stop_local() {
  [ -n "$(left_behind)" ] || fail "the left-behind check sees nothing even while the program runs"
  ctrl_c_ends_all
  for url in "$REST" "$MEDIA" "$(address NEXT_PUBLIC_AUTH_WEB_BASE)" "$(address NEXT_PUBLIC_SUPABASE_URL)"; do
    ! curl -s -m 2 "$url/" -o /dev/null || fail "$url still answers after Ctrl-C"
  done
}
stop_local
pass "Ctrl-C stops the program, the virtual microphone and the stand-ins, and nothing is left running"

# 4. The next start keeps the sign-in: the restarted stand-ins accept the pair the program kept,
# which lives only where the user alone can read it, and in no log. A driver of another ring
# runs meanwhile: the local mode still has one of its own.
VEMORA_VMIC_RING="/vemora_vmic_other_$$" "$TOP/build/vemora-vmicd" 2>"$WORK/other-vmicd.log" &
other=$!
track_pid $other
wait_until 'grep -q "ready: " "$WORK/other-vmicd.log"' 20 || fail "the driver of another ring: $(cat "$WORK/other-vmicd.log")"
# From now on the media-server stand-in leaves its request log in a file as it stops.
export VEMORA_STANDIN_MEDIA_LOG="$WORK/media-requests.json"
start_local
wait_for_page || fail "the page did not load again: $(tail -20 "$WORK/start.log")"
# (The start page is the overlay's index.html, whatever its path.)
got=$(page_eval '(async () => {
    const now = () => document.querySelector("[data-login-button]") ? "login" : document.querySelector("[data-record-button]:not([disabled])")?.textContent ?? "nothing yet";
    for (let i = 0; i < 300 && now() === "nothing yet"; i++) await new Promise((r) => setTimeout(r, 100));
    return now();
  })()' 40)
[ "$got" = '{"value":"Start"}' ] || fail "the restarted local mode asks to sign in again: $got"
! grep -q 'local-\(access\|refresh\)-' "$WORK/start.log" || fail "a token in the log of the local mode"
tokens=$HOME/.local/state/vemora/local/tokens.json
[ "$(stat -c %a "$tokens")" = 600 ] && [ "$(stat -c %a "$(dirname "$tokens")")" = 700 ] ||
  fail "the kept tokens are open to others: $(stat -c '%a %n' "$tokens" "$(dirname "$tokens")")"
pass "a restart of the local mode keeps the user signed in"
# "Check for updates" in the local mode, whose update address is a stand-in without a feed: the
# user reads that the check failed, and why.
got=$(page_eval '(async () => {
    const wait = async (find) => {
      for (let i = 0; i < 300; i++) { const found = find(); if (found) return found; await new Promise((r) => setTimeout(r, 100)); }
      return null;
    };
    (await wait(() => document.querySelector("[data-control-bar] button[aria-label=\"Overlay settings\"]")))?.click();
    (await wait(() => document.querySelector("[data-settings-category=\"about\"]")))?.click();
    (await wait(() => document.querySelector("[data-check-update]:not([disabled])")))?.click();
    return wait(() => {
      const text = document.querySelector("[data-update-status]")?.textContent ?? "";
      return /Error: \S/.test(text) && text;
    });
  })()' 60)
[[ "$got" == '{"value":" · Error: '* ]] || fail "Check for updates in the local mode shows $got"
echo "Check for updates in the local mode:$got"
page_eval "window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })), true" >/dev/null
pass "Check for updates in the local mode says that the check failed, with its cause"
# The document recorded before the restart reopens with what was said.
page_eval "window.__vemoraLeaving = true; location.replace('/r?doc_num=4'); 'ok'" >/dev/null
sleep 1
wait_for_page || fail "the recorded document's route did not load"
wait_until caption_shows 30 ||
  fail "the recorded document reopened without its caption: $(page_eval "document.querySelector('[data-overlay-captions]')?.textContent")"
pass "after the restart the document recorded before reopens with its transcript and interpretation"
# The third sample document has translation rows only: the row spoken in Korean reads English.
page_eval "window.__vemoraLeaving = true; location.replace('/r?doc_num=3'); 'ok'" >/dev/null
sleep 1
wait_for_page || fail "the sample document's route did not load"
sample_shows() {
  page_eval '(() => {
      const caption = document.querySelector("[data-caption-index=\"2\"]");
      return document.querySelectorAll("[data-caption-index]").length === 3 &&
        caption?.querySelector("[data-transcript]")?.textContent === "질문이 있으면 언제든지 물어보세요." &&
        caption?.querySelector("[data-interpretation]")?.textContent === "Ask any time if you have a question.";
    })()' | grep -qx '{"value":true}'
}
wait_until sample_shows 30 || fail "the sample document's captions: $(page_eval "document.querySelector('[data-overlay-captions]')?.textContent")"
pass "a sample document opens from its translation rows"
ours_served() { pactl list sources | grep -qF "vemora.ring = \"$VEMORA_VMIC_RING\""; }
wait_until ours_served 20 || fail "no source of the local mode's ring beside another ring's driver: $(tail -5 "$WORK/start.log")"
! grep -q "did not come up" "$WORK/start.log" || fail "$(grep "did not come up" "$WORK/start.log")"
# Ctrl-C while recording: the program releases both sessions before the stand-ins end. The
# media-server stand-in writes its request log as it stops, after the program has ended.
page_eval 'document.querySelector("[data-record-button]").click(), true' >/dev/null
got=$(record_button_becomes /r Stop)
[ "$got" = '{"value":"/r Stop"}' ] || fail "the recording into the sample document did not start: $got"
# Stop is offered once the first session connects; both must know their backend session before
# there is anything of theirs to release.
both_subscribed() { [ "$(curl -sf "$MEDIA/__control/peers" | grep -o '"openChannels":\[[^]]*"subscribed"' | wc -l)" -eq 2 ]; }
wait_until both_subscribed 30 || fail "the two sessions of the recording did not open: $(curl -s "$MEDIA/__control/peers")"
# The sessions released: by the stop's cleanup, or by the page's beacon as its window closes (the
# one that carries a release the closing cut short on a busy machine).
# Counted among the requests after the first $2 of the log: the stand-in numbers its sessions anew
# at each start, so a release the start made of what the run before it left may bear the same id.
released_ids() {
  node -e '
    const log = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).slice(Number(process.argv[2]));
    const ids = log.filter((r) => !r.preflight && (r.route === "cleanup" || r.route === "cleanup-beacon"))
      .map((r) => (r.route === "cleanup" ? r.json?.backendSessionId : String(r.body).trim()));
    console.log([...new Set(ids)].filter(Boolean).sort().join(" "));' "$1" "${2:-0}"
}
logged_before=$(curl -sf "$MEDIA/__control/requests" | node -e 'console.log(JSON.parse(require("fs").readFileSync(0, "utf8")).length)')
stop_local
[ -s "$WORK/media-requests.json" ] || fail "the media-server stand-in left no request log at its stop: $(tail -5 "$WORK/start.log")"
released=$(released_ids "$WORK/media-requests.json" "$logged_before" | wc -w)
[ "$released" -eq 2 ] ||
  fail "sessions released on Ctrl-C while recording: $released of 2; $(grep -E '\[(app|Stop|Backend|Desktop Backend)\]' "$WORK/start.log" | tail -6)"
pass "Ctrl-C while recording releases both sessions, then stops everything of the local mode"
kill -0 $other || fail "the driver of another ring was stopped with the local mode"
pass "beside a driver of another ring the local mode starts its own, and stops only its own"

#!/usr/bin/env bash
# needs: gui
# needs: standins
# The real program's login page under Xvfb: it frames the window at a fixed, centred 800 x 600,
# opens the website's sign-in page in the system browser (a recording stand-in for xdg-open on
# PATH) with the endpoint's port and nonce; a real HTTP client then sends the website's callback,
# the tokens land in the protected store (a private keyring), the page moves on to "/" and the
# window's size limits are lifted.
# First, on a desktop whose Secret Service never answers, the login screen comes after one
# look-up of the keyring, not one D-Bus timeout (25 s) per entry; the user is told once that the
# sign-in cannot be kept, and a sign-in holds for the run all the same without a look-up per write.
source "$(dirname "$0")/lib.sh"

export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

install_browser_standin
# Once on "/", the overlay loads the user: the REST stand-in answers for an approved account.
start_standins
script_rest GET /api/auth "[{\"status\":200,\"body\":{\"data\":$APPROVED_USER}}]"
start_xvfb
start_window_manager

# The website's callback to the loopback endpoint of the sign-in the page started: $1 the access token.
send_callback() {
  local url port nonce status
  wait_until "[ -s '$WORK/opened' ]" 10 || fail "the browser was not asked to open the sign-in page"
  url=$(tail -n 1 "$WORK/opened")
  [[ "$url" =~ ^https?://[^/]+/desktop-auth\?port=([0-9]+)\&nonce=([0-9a-f]{16})$ ]] || fail "opened $url"
  port=${BASH_REMATCH[1]} nonce=${BASH_REMATCH[2]}
  status=$(python3 - "http://127.0.0.1:$port/callback?nonce=$nonce&access=$1&refresh=ref%2B1" <<'PY'
import sys, urllib.request
print(urllib.request.urlopen(sys.argv[1], timeout=5).status)
PY
)
  [ "$status" = 200 ] || fail "callback answered $status"
}
on_route() {
  page_eval "(async () => {
    for (let i = 0; i < 150 && location.pathname !== '$1'; i++) await new Promise((r) => setTimeout(r, 100));
    return location.pathname;
  })()" 30
}

# A home of its own: what this run's overlay stores is no concern of the signed-in one below.
start_bus_without_keyring
TEST_HOME="$WORK/home-without-keyring" start_program
watch_toasts
wait_for_page || fail "the page did not load without a keyring"
# While the keyring is looked up the window is there and shows the loading view, not nothing.
wait_until main_window 30 || fail "without a keyring the window did not show"
[ "$(shown '[data-loading-view], [data-login-button]')" = true ] ||
  fail "without a keyring the window shows neither the loading view nor the login screen: $(page_eval 'document.body.innerHTML.slice(0, 300)')"
# The wait only guards against a stall; the verdict is how often the keyring was looked up.
got=$(page_eval '(async () => {
    for (let i = 0; i < 1800 && !document.querySelector("[data-login-button]"); i++) await new Promise((r) => setTimeout(r, 100));
    return document.querySelector("[data-login-button]")?.textContent ?? null;
  })()' 190)
[ "$got" = '{"value":"Log In"}' ] ||
  fail "without a keyring the login screen did not come: $got; the log: $(grep -F '[ProtectedStore]' "$WORK/vemora.log" | head -5)"
[ "$(secret_service_starts)" = 1 ] ||
  fail "before the login screen the keyring was looked up $(secret_service_starts) times: $(grep -F '[ProtectedStore]' "$WORK/vemora.log")"
pass "without a keyring the login screen comes after one look-up of the keyring"
# A browser that cannot start: the page says so, shows the address it was to open and gives the
# button back; the next click opens it again.
touch "$WORK/browser-fails"
[ "$(page_eval 'document.querySelector("[data-login-button]").click(), true')" = '{"value":true}' ] || fail "click"
got=$(page_eval '(async () => {
    for (let i = 0; i < 300 && !document.querySelector("[data-sign-in-address=browser-failed]"); i++) await new Promise((r) => setTimeout(r, 100));
    const shown = document.querySelector("[data-sign-in-address=browser-failed]");
    return shown && [shown.querySelector("input").value, document.querySelector("[data-login-button]").textContent];
  })()' 40)
[ "$got" = "{\"value\":[\"$(tail -n 1 "$WORK/opened")\",\"Log In\"]}" ] ||
  fail "a browser that cannot start: $got (opened: $(cat "$WORK/opened"))"
pass "a browser that cannot start: the login page says so, shows the sign-in address and gives the button back"
rm "$WORK/browser-fails"
: >"$WORK/opened"
[ "$(page_eval 'document.querySelector("[data-login-button]").click(), true')" = '{"value":true}' ] || fail "click"
send_callback "acc-nokeyring"
[ "$(on_route /)" = '{"value":"/"}' ] || fail "without a keyring the sign-in did not reach \"/\""
got=$(page_eval '(async () => {
    for (let i = 0; i < 300 && !document.querySelector("[data-control-bar]"); i++) await new Promise((r) => setTimeout(r, 100));
    return !!document.querySelector("[data-control-bar]");
  })()' 40)
[ "$got" = '{"value":true}' ] || fail "without a keyring the signed-in overlay did not show: $got"
# A later call asks the keyring again, but one at a time: the sign-in's writes do not each look it up.
[ "$(secret_service_starts)" -le 2 ] || fail "the sign-in's writes looked the keyring up $(secret_service_starts) times"
pass "without a keyring a sign-in holds for the run"
# The sign-in's refused writes have had their answers by now; each toast's text and place.
toasts=$(toasts_seen)
[ "$toasts" = "$(toasts_of "$SIGN_IN_NOT_KEPT")" ] || fail "the toasts without a keyring: $toasts"
pass "the user is told once, in a toast inside the window, that the sign-in cannot be kept"
kill "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
kill "$BUS_WITHOUT_KEYRING_PID"
wait "$BUS_WITHOUT_KEYRING_PID" 2>/dev/null || true
: >"$WORK/opened"

export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
start_keyring

start_program
wait_for_page || fail "the page did not load"
got=$(page_eval '(async () => {
    for (let i = 0; i < 100 && !(window.next && window.next.router); i++) await new Promise((r) => setTimeout(r, 100));
    window.next.router.push("/login");
    for (let i = 0; i < 150 && !document.querySelector("[data-login-button]"); i++) await new Promise((r) => setTimeout(r, 100));
    return document.querySelector("[data-login-button]")?.textContent ?? null;
  })()')
[ "$got" = '{"value":"Log In"}' ] || fail "login page: $got"
pass "the login page shows its button"

# The window lock: framed, 800 x 600, fixed, centred on the 1920 x 1080 screen.
# The window's state as the page sees it, once it equals $1 or after 15 s.
window_state_becomes() {
  page_eval "(async () => {
    const w = (c) => window.__VEMORA_HOST__.invoke('plugin:window|' + c, {});
    let got;
    for (let i = 0; i < 75; i++) {
      const size = await w('inner_size');
      got = JSON.stringify([await w('is_decorated'), await w('is_resizable'), await w('is_maximizable'), size.width, size.height]);
      if (got === '$1') break;
      await new Promise((r) => setTimeout(r, 200));
    }
    return got;
  })()" 30
}
got=$(window_state_becomes '[true,false,false,800,600]')
[ "$got" = '{"value":"[true,false,false,800,600]"}' ] || fail "window after the lock: $got"
# A fast page locks the window before the host's delayed show has mapped it.
visible_800_window() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Vemora$'); do
    xwininfo -id "$w" | grep 'Width: 800$' >/dev/null && { echo "$w"; return 0; }
  done
  return 1
}
wait_until visible_800_window 20 || fail "no visible 800 pixel wide window named Vemora"
win=$(visible_800_window)
hints=$(xprop -id "$win" WM_NORMAL_HINTS)
echo "$hints" | grep -q 'program specified minimum size: 800 by 600' || fail "minimum size: $hints"
echo "$hints" | grep -q 'program specified maximum size: 800 by 600' || fail "maximum size: $hints"
# _MOTIF_WM_HINTS: flags, functions, decorations ...; 0x10 is the maximize function.
motif=$(xprop -id "$win" _MOTIF_WM_HINTS | sed -E 's/.*= //')
functions=$(echo "$motif" | cut -d, -f2 | tr -d ' ')
[ $((functions & 0x10)) -eq 0 ] || fail "the window manager may still maximize it: $motif"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ $((X + WIDTH / 2 - 960)) -ge -40 ] && [ $((X + WIDTH / 2 - 960)) -le 40 ] || fail "not centred: x $X, width $WIDTH"
pass "the window is framed, fixed at 800 x 600 and centred"

[ "$(page_eval 'document.querySelector("[data-login-button]").click(), true')" = '{"value":true}' ] || fail "click"
token="acc-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
send_callback "$token"
nonce=$(tail -n 1 "$WORK/opened" | sed 's/.*nonce=//')
pass "the system browser opens the desktop-auth page"
got=$(on_route /)
[ "$got" = '{"value":"/"}' ] || fail "after the callback the page is on $got"
pass "after the callback the page is on \"/\""

got=$(page_eval '(async () => {
    const read = (key) => window.__VEMORA_HOST__.invoke("plugin:protected-store|read", { key });
    for (let i = 0; i < 50 && !(await read("cookie_refreshToken")); i++) await new Promise((r) => setTimeout(r, 200));
    return [await read("cookie_accessToken"), await read("cookie_refreshToken")];
  })()' 30)
[ "$got" = "{\"value\":[\"$token\",\"ref+1\"]}" ] || fail "tokens in the store: $got"
pass "both tokens are in the protected store"

# Leaving the login page lifts its lock, and the signed-in overlay takes the window over.
# The overlay places it at 1000 x 470 (no stored geometry), and the session's start, which
# announces the same mode, leaves it so.
got=$(window_state_becomes '[false,true,true,1000,470]')
[ "$got" = '{"value":"[false,true,true,1000,470]"}' ] ||
  fail "window after leaving: $got; the overlay's log: $(grep -F '[Overlay]' "$WORK/vemora.log" | tail -5)"
# Once the session is up (its bar shows, and it has announced its mode) the window keeps that
# height: 3 s of samples.
got=$(page_eval '(async () => {
    for (let i = 0; i < 300 && !document.querySelector("[data-control-bar]"); i++) await new Promise((r) => setTimeout(r, 100));
    if (!document.querySelector("[data-control-bar]")) return "no control bar";
    const heights = new Set();
    for (let i = 0; i < 15; i++) {
      heights.add((await window.__VEMORA_HOST__.invoke("plugin:window|inner_size", {})).height);
      await new Promise((r) => setTimeout(r, 200));
    }
    return [...heights];
  })()' 60)
[ "$got" = '{"value":[470]}' ] ||
  fail "window once the session is up: $got; the overlay's log: $(grep -F '[Overlay]' "$WORK/vemora.log" | tail -5)"
hints=$(xprop -id "$win" WM_NORMAL_HINTS)
! echo "$hints" | grep -q 'maximum size' || fail "the maximum size stays: $hints"
motif=$(xprop -id "$win" _MOTIF_WM_HINTS | sed -E 's/.*= //')
functions=$(echo "$motif" | cut -d, -f2 | tr -d ' ')
# 0x1 is "all functions", then the other bits are the ones taken away.
[ $(( (functions & 0x1) ^ ((functions >> 4) & 0x1) )) -eq 1 ] || fail "the window cannot be maximized again: $motif"
pass "leaving the login page lifts the window's limits"
! grep -q -F -e "$token" -e "$nonce" "$WORK/vemora.log" || fail "the program's log shows the token or the nonce"
pass "neither token nor nonce reaches the log"

#!/usr/bin/env bash
# needs: gui
# needs: standins
# The overlay is see-through on the screen, over a green desktop under a compositing manager: its
# empty parts show the green, its control bar does not. Checked on "/" right after the sign-in
# that leaves the opaque login page, on "/" after a reload, on "/r", and at a start of the
# program that is already signed in (it opens on index.html). The login page itself
# stays an opaque framed window. The signed-in start runs once more on the other scene graph
# backend than the one the program chose on this machine (software raster without a GPU, else
# OpenGL), so that both keep the overlay see-through. The pixels are those Xvfb shows (its screen file), which hold
# what the compositor painted.
source "$(dirname "$0")/lib.sh"
install_browser_standin
start_signed_in_services

export SCREEN_SHOWN="$WORK/screen"
mkdir -p "$SCREEN_SHOWN"
start_xvfb
start_window_manager
GREEN='#00ff00'
start_desktop_colour "$GREEN"
start_compositor

start_program
wait_for_page || fail "the page did not load"
# Signed out, the program opens on the login page.
got=$(page_eval '(async () => {
    for (let i = 0; i < 150 && !document.querySelector("[data-login-button]"); i++) await new Promise((r) => setTimeout(r, 100));
    return location.pathname;
  })()' 30)
[ "$got" = '{"value":"/login"}' ] || fail "the program did not open on the login page: $got"
wait_until main_window 15 || fail "no window named Vemora showed"
# The window's outer size and place on the screen.
geometry() {
  xwininfo -id "$(main_window)" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print w"x"h"+"x"+"y}'
}
wait_until '[[ "$(geometry)" == 800x600+* ]]' 20 || fail "the login window is at $(geometry)"
# Inside the login window, 40 px from its left edge and 240 px below its top: away from its texts.
# Read where the window is now: the window manager may still place it after it took its size.
login_pixel() {
  [[ "$(geometry)" =~ \+([0-9]+)\+([0-9]+)$ ]] || return 1
  screen_pixel "$((BASH_REMATCH[1] + 40))" "$((BASH_REMATCH[2] + 240))"
}
wait_until '[ "$(login_pixel)" = "#fafafa" ]' 20 ||
  fail "the login page shows $(login_pixel) at $(geometry), not its own background"
pass "the login page is an opaque window"

# The browser sign-in: the website's callback to the loopback endpoint. The user has put the
# virtual microphone's install off, so no permission gate covers the overlay.
defer_virtual_mic_install
[ "$(page_eval 'document.querySelector("[data-login-button]").click(), true')" = '{"value":true}' ] || fail "click"
wait_until "[ -s '$WORK/opened' ]" 10 || fail "the browser was not asked to open the sign-in page"
[[ "$(cat "$WORK/opened")" =~ port=([0-9]+)\&nonce=([0-9a-f]{16})$ ]] || fail "opened $(cat "$WORK/opened")"
curl -sf -o /dev/null "http://127.0.0.1:${BASH_REMATCH[1]}/callback?nonce=${BASH_REMATCH[2]}&access=acc-1&refresh=ref-1" ||
  fail "the sign-in endpoint refused the callback"

# The overlay, 1000 px wide: (500, 120) and (140, 270) from its top-left corner lie in the caption
# panel's empty part, (15, 60 above its bottom) on the control bar.
# The overlay's set-up has run in this document (not the one before a reload).
set_up() {
  [ "$(page_eval "document.body.style.background === \"transparent\" && !!document.querySelector(\"[data-control-bar]\") && !window.__previousDocument" 5)" = "{\"value\":true}" ]
}
# What the page shows at its point ($1, $2): the element's tag, role and first text.
covering() {
  page_eval "(() => { const e = document.elementFromPoint($1, $2); return e && [e.tagName, e.getAttribute('role'), (e.closest('[role=dialog]') ?? e).textContent.slice(0, 120)].join(' | '); })()" 5
}
overlay_is_clear() {
  local where=$1 x y h
  wait_until set_up 60 || fail "$where: the overlay was not set up: $(grep -F '[Overlay]' "$WORK/vemora.log" | tail -3)"
  wait_until '[[ "$(geometry)" =~ ^1000x4[0-9][0-9]\+ ]]' 30 ||
    fail "$where: the overlay is at $(geometry)"
  [[ "$(geometry)" =~ ^1000x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]
  h=${BASH_REMATCH[1]} x=${BASH_REMATCH[2]} y=${BASH_REMATCH[3]}
  empty=("$((x + 500)) $((y + 120))" "$((x + 140)) $((y + 270))")
  wait_until '[ "$(screen_pixel ${empty[0]})" = "$GREEN" ] && [ "$(screen_pixel ${empty[1]})" = "$GREEN" ]' 30 ||
    fail "$where: the overlay's empty part shows $(screen_pixel ${empty[0]}) and $(screen_pixel ${empty[1]}), not the desktop's green; there the page has $(covering 500 120)"
  [ "$(screen_pixel $((x + 15)) $((y + h - 60)))" != "$GREEN" ] || fail "$where: the control bar is not drawn"
  pass "$where: the desktop shows through the overlay's empty part, not through its control bar"
}
wait_until '[ "$(page_eval location.pathname 5)" = "{\"value\":\"/\"}" ]' 30 || fail "the sign-in did not move on to \"/\""
overlay_is_clear 'after the sign-in, on "/"'

page_eval 'window.__previousDocument = true, location.reload(), true' >/dev/null || true
wait_for_page || fail "the page did not come back after the reload"
overlay_is_clear 'after a reload, on "/"'

got=$(page_eval '(async () => {
    window.next.router.push("/r");
    for (let i = 0; i < 100 && location.pathname !== "/r"; i++) await new Promise((r) => setTimeout(r, 50));
    return location.pathname;
  })()')
[ "$got" = '{"value":"/r"}' ] || fail "navigation to /r: $got"
overlay_is_clear 'on "/r"'

# A signed-in start. The page gives each window operation of its set-up 1.5 s: a machine too busy
# for that fails the set-up with "overlay ipc timeout", and the start is made again (three in all).
start_signed_in() {
  local try
  for try in 1 2 3; do
    start_program
    wait_for_page || fail "the page did not load $1"
    wait_until "set_up || grep -qF 'window set-up failed' '$WORK/vemora.log'" 60
    ! set_up || return 0
    grep -qF 'window set-up failed: Error: overlay ipc timeout' "$WORK/vemora.log" && [ "$try" -lt 3 ] || return 0
    echo "$1: a window operation of the set-up took the machine longer than the page's 1.5 s; started again"
    kill "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null || true
    wait_until '! main_window' 20 || fail "the program's window stayed after it ended"
  done
}
# A start that is signed in already: the host opens index.html, whose first paint must already be
# clear. Same display, desktop and compositor; the token pair is in the keyring from the sign-in.
kill "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
wait_until '! main_window' 20 || fail "the program's window stayed after it ended"
start_signed_in "at the signed-in start"
echo "the signed-in start opened on $(page_eval location.pathname 5)"
overlay_is_clear 'at a signed-in start'

# The other backend, named the way a user would name it, which the program leaves as it is.
if grep -qF 'software raster backend' "$WORK/vemora.log"; then other=QSG_RHI_BACKEND=opengl; else other=QT_QUICK_BACKEND=software; fi
kill "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
wait_until '! main_window' 20 || fail "the program's window stayed after it ended"
export "${other?}"
start_signed_in "on the other backend ($other)"
overlay_is_clear "at a signed-in start with $other"

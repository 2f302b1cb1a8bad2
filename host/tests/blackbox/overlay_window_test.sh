#!/usr/bin/env bash
# needs: gui
# needs: standins
# The program built against the stand-ins, signed in through the REST stand-in, makes its window
# the overlay on a 1920 x 1080 screen: frameless, 1000 x 470 at (460, 530). A click on an empty
# part of it reaches the window below; a click on an interactive element stays in the page, also
# on a part the window gained when it grew. The reset shortcut places the window again while
# another window has the focus, and leaving for "/login" gives the window its frame back.
source "$(dirname "$0")/lib.sh"
start_signed_in_services

start_xvfb
start_window_manager
# A window under the overlay that logs the button presses it receives.
start_click_log
below=$CLICK_LOG_WINDOW

start_program
wait_for_page || fail "the page did not load"
sign_in_program overlay-access overlay-refresh /

wait_until main_window 15 || fail "no window named Vemora showed"
win=$(main_window)
geometry() {
  xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print w"x"h"+"x"+"y}'
}
wait_until '[ "$(geometry)" = "1000x470+460+530" ]' 20 ||
  fail "the overlay is at $(geometry), not 1000x470+460+530; requests: $(curl -s "$REST_STANDIN/__control/requests" | head -c 400); log: $(tail -5 "$WORK/vemora.log")"
pass "overlay at 1000 x 470, (460, 530)"
xprop -id "$win" _MOTIF_WM_HINTS | grep -Eq '= 0x[0-9a-f]+, 0x[0-9a-f]+, 0x0,' || fail "the overlay has a frame: $(xprop -id "$win" _MOTIF_WM_HINTS)"
pass "frameless"
[ "$(curl -s "$REST_STANDIN/__control/requests" | grep -o '"authorization":"Bearer overlay-access"' | head -1)" != "" ] ||
  fail "the user load carried no bearer token"
pass "the user was loaded from the REST stand-in with the stored token"

# The pointer on an empty part of the control bar's row, (960, 985). The overlay lets the pointer
# through there once its set-up has ended, which also listens for the recording from then on: an
# event sent before is lost.
pointer_to 960 985
wait_until "pointer_over $below" 10 ||
  fail "the overlay's empty part does not let the pointer through: $(window_under_pointer), not $(top_level_of "$below")"
# Recording keeps the overlay above the click log, whatever has the focus.
page_eval "window.dispatchEvent(new CustomEvent('lc-recording-changed', {detail: {recording: true}}))" >/dev/null
wait_until "xprop -id $win _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" 10 || fail "always-on-top did not follow the recording: $(xprop -id "$win" _NET_WM_STATE)"
pass "on top while recording"

# The caption panel takes the mouse above the control bar's row; (960, 985) is an empty part of that row.
# An interactive element in the overlay's top-left corner: screen (460..660, 530..630).
got=$(page_eval "(() => {
    const el = document.createElement('div');
    el.setAttribute('data-overlay-interactive', '');
    el.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:100px;background:#2166A4';
    window.__presses = 0;
    el.addEventListener('mousedown', () => window.__presses++);
    document.body.appendChild(el);
    return 'ok';
  })()")
[ "$got" = '{"value":"ok"}' ] || fail "adding the interactive element: $got"

pointer_to 960 985
wait_until "pointer_over $below" 10 || fail "the empty part takes the pointer while recording"
before=$(presses)
xdotool click 1
wait_until '[ "$(presses)" -gt "$before" ]' 5 || fail "a click on the overlay's empty part did not reach the window below"
pass "a click on an empty part reaches the window below"

pointer_to 560 580
wait_until "pointer_over $win" 10 || fail "the interactive element does not take the pointer"
before=$(presses)
xdotool click 1
wait_until '[ "$(page_eval "window.__presses")" = "{\"value\":1}" ]' 5 || fail "the interactive element got no click"
[ "$(presses)" = "$before" ] || fail "the click on the interactive element also reached the window below"
pass "a click on an interactive element stays in the overlay"

# Grown with the pointer resting on the interactive element, so that the window never lets the
# pointer through in between: the new part takes clicks too. The settings button sits right of
# the old 1000 pixels.
page_eval "window.__VEMORA_HOST__.invoke('set_window_geometry', {x: 460, y: 530, width: 1400, height: 540})" >/dev/null
wait_until '[ "$(geometry)" = "1400x540+460+530" ]' 10 || fail "the window did not grow: $(geometry)"
page_fills 1400x540 || fail "the page did not take the grown size"
read -r gear_x _ <<<"$(element_centre '[data-settings-button]')"
[ "${gear_x:-0}" -ge 1000 ] || fail "the settings button is not in the grown part: x = ${gear_x:-none}"
before=$(presses)
click_element '[data-settings-button]'
[ "$(shown '[data-settings-panel]')" = true ] ||
  fail "a click on the settings button in the grown part did not open the settings (window under the pointer: $(window_under_pointer))"
[ "$(presses)" = "$before" ] || fail "the click on the settings button reached the window below"
pass "after growing, a click on the control bar's far end opens the settings"
page_eval "document.querySelector('[data-settings-close]').click()" >/dev/null
[ "$(shown '[data-settings-panel]' false)" = false ] || fail "the settings did not close"

# Moved away, then the reset shortcut while the click log has the focus.
page_eval "window.__VEMORA_HOST__.invoke('set_window_geometry', {x: 100, y: 80, width: 800, height: 400})" >/dev/null
wait_until '[ "$(geometry)" = "800x400+100+80" ]' 10 || fail "the window did not move: $(geometry)"
timeout 10 xdotool windowactivate --sync "$below" 2>/dev/null || timeout 10 xdotool windowfocus --sync "$below" || true
wait_until "[ \"\$(xdotool getwindowfocus)\" = '$below' ]" 5 || fail "the click log did not take the focus"
xdotool key ctrl+shift+0
wait_until '[ "$(geometry)" = "1000x470+460+530" ]' 10 || fail "the reset shortcut did not place the window again: $(geometry)"
# The old position is forgotten, and the move of the placement is stored as every move is: the
# next start opens where the reset put the window.
stored_position() { page_eval '(() => { const p = JSON.parse(localStorage.getItem("lc_overlay_window_pos") ?? "null"); return p ? p.x + "," + p.y : "none"; })()'; }
wait_until '[ "$(stored_position)" = "{\"value\":\"460,530\"}" ]' 10 || fail "the stored position after the reset: $(stored_position)"
pass "the reset shortcut places the window again while another window has the focus"

# Leaving the overlay routes gives the frame back, drops always-on-top and takes the mouse again.
# (Signed in, "/login" would send the user straight back to "/": leave for another page.)
got=$(page_eval '(async () => {
    window.next.router.push("/download");
    for (let i = 0; i < 100 && location.pathname !== "/download"; i++) await new Promise((r) => setTimeout(r, 50));
    return location.pathname;
  })()')
[ "$got" = '{"value":"/download"}' ] || fail "navigation to /download: $got"
wait_until "! xprop -id $win _MOTIF_WM_HINTS | grep -Eq '= 0x[0-9a-f]+, 0x[0-9a-f]+, 0x0,'" 5 ||
  fail "the frame did not come back: $(xprop -id "$win" _MOTIF_WM_HINTS)"
wait_until "! xprop -id $win _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" 5 || fail "still on top: $(xprop -id "$win" _NET_WM_STATE)"
check "the page background is opaque again" "document.body.style.background" '{"value":""}'
# No longer on top, it is under the click log that had the focus: bring it back up first.
timeout 10 xdotool windowactivate --sync "$win" 2>/dev/null || timeout 10 xdotool windowraise "$win" || true
pointer_to 960 985
wait_until "pointer_over $win" 10 ||
  fail "after leaving the overlay the window does not take the pointer: $(window_under_pointer)"
before=$(presses)
xdotool click 1
sleep 0.5
[ "$(presses)" = "$before" ] || fail "after leaving the overlay a click still goes through the window"
pass "after leaving for /login: framed, not on top, and the window takes the mouse"

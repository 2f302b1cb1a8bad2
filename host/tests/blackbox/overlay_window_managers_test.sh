#!/usr/bin/env bash
# needs: gui
# needs: standins
# Under each window manager that desktops run on X11 (openbox with xcompmgr, mutter, kwin,
# xfwm4, and fluxbox and icewm, whose frames keep the input the program's window lets through),
# each on a display of its own with one start of the program: while recording, the
# overlay stays above a full-screen window that logs clicks and keys; a real click on an empty
# part of the overlay reaches that window and gives it the keyboard, so keys typed next land
# there; and a click on the control bar still reaches the page. WINDOW_MANAGERS picks some.
source "$(dirname "$0")/lib.sh"

if [ -z "${UNDER_WINDOW_MANAGER:-}" ]; then
  failed=()
  for wm in ${WINDOW_MANAGERS:-openbox mutter kwin xfwm4 fluxbox icewm}; do
    echo "--- under $wm"
    UNDER_WINDOW_MANAGER=$wm bash "$0" || failed+=("$wm")
  done
  [ ${#failed[@]} -eq 0 ] || fail "click-through failed under: ${failed[*]}"
  exit 0
fi
wm=$UNDER_WINDOW_MANAGER

start_signed_in_services
start_xvfb
start_named_window_manager "$wm"
KEYS_LOGGED=1 start_click_log
below=$CLICK_LOG_WINDOW

start_program
wait_for_page || fail "$wm: the page did not load"
sign_in_program overlay-access overlay-refresh /
wait_until 'win=$(main_window)' 15 || fail "$wm: no window named Vemora showed"
wait_until '[ -n "$(element_centre "[data-settings-button]")" ]' 20 || fail "$wm: the control bar did not show"
# The overlay listens to the recording's changes once its window's set-up has made it clear.
wait_until '[ "$(page_eval "document.body.style.background === \"transparent\"" 5)" = "{\"value\":true}" ]' 30 ||
  fail "$wm: the overlay's set-up did not finish"

# Always-on-top follows the recording.
page_eval "window.dispatchEvent(new CustomEvent('lc-recording-changed', {detail: {recording: true}}))" >/dev/null
wait_until "xprop -id $win _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" 10 ||
  fail "$wm: always-on-top did not follow the recording: $(xprop -id "$win" _NET_WM_STATE)"
timeout 10 xdotool windowactivate --sync "$win" 2>/dev/null || true
wait_until "[ \"\$(xdotool getwindowfocus)\" != '$below' ]" 5 || fail "$wm: the click log kept the focus"

# (960, 985) is an empty part of the control bar's row, where the overlay lets the pointer through.
pointer_to 960 985
wait_until "pointer_over $below" 10 ||
  fail "$wm: over the overlay's empty part the pointer is on window $(window_under_pointer), not the click log's $(top_level_of "$below") (the program's: $(top_level_of "$win"))"
xdotool click 1
wait_until '[ "$(presses)" -ge 1 ]' 5 || fail "$wm: a click on the overlay's empty part did not reach the window below"
pass "$wm: a click on an empty part reaches the window below"

wait_until "[ \"\$(xdotool getwindowfocus)\" = '$below' ]" 5 ||
  fail "$wm: after the click the focus is on $(xdotool getwindowfocus), not the click log ($below)"
xdotool key q w e
wait_until '[ "$(keys_logged)" = "q w e" ]' 5 || fail "$wm: the keys typed after the click reached the window below as '$(keys_logged)'"
pass "$wm: keys typed after the click reach the window below"

before=$(presses)
click_element '[data-settings-button]'
[ "$(shown '[data-settings-panel]')" = true ] ||
  fail "$wm: a click on the settings button did not open the settings (window under the pointer: $(window_under_pointer), the program's frame: $(top_level_of "$win"))"
[ "$(presses)" = "$before" ] || fail "$wm: the click on the settings button also reached the window below"
pass "$wm: a click on the control bar, after one through the overlay, reaches the page"

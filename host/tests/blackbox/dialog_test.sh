#!/usr/bin/env bash
# needs: gui
# The host's question dialog under Xvfb: a message with several buttons answers the page with the
# button the user chose; Return takes the first, Escape the last.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_window_manager
start_program
wait_for_page || fail "the page did not load"
# The window shows a moment after the page: a window mapped while a box is open takes the keyboard.
wait_until main_window 5 || fail "the program's window did not show"
MAIN=$(main_window)

# Opens the dialog from the page, presses $2 (xdotool keys) in it and checks the page's answer $3.
answer() {
  local name=$1 keys=$2 expected=$3 box got
  page_eval 'window.__answer = undefined; window.__VEMORA_HOST__.invoke("plugin:dialog|message",
      { message: "Install the virtual microphone?", title: "Question", kind: "info", buttons: ["Install", "Later", "Cancel"] })
    .then((a) => { window.__answer = a; }, (e) => { window.__answer = "rejected: " + e; }); true' >/dev/null
  wait_until '[ -n "$(xdotool search --onlyvisible --name "^Question$")" ]' 10 || fail "$name: no dialog"
  box=$(xdotool search --onlyvisible --name '^Question$' | head -1)
  timeout 10 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || timeout 10 xdotool windowfocus --sync "$box"
  # Keys pressed before the box has the keyboard go to the window that still has it.
  wait_until "[ \"\$(xdotool getwindowfocus)\" = '$box' ]" 5 || fail "$name: the dialog did not take the keyboard focus"
  # shellcheck disable=SC2086
  xdotool key --delay 100 $keys
  wait_until "[ \"\$(page_eval 'window.__answer ?? null')\" != '{\"value\":null}' ]" 10 || fail "$name: no answer"
  got=$(page_eval 'window.__answer')
  [ "$got" = "{\"value\":\"$expected\"}" ] || fail "$name: expected $expected, got $got"
  wait_until '[ -z "$(xdotool search --onlyvisible --name "^Question$")" ]' 10 || fail "$name: the dialog stayed"
  # The window manager gives the keyboard back to the program's window: the next box must not
  # lose it to that afterwards.
  wait_until "[ \"\$(xdotool getwindowfocus)\" = '$MAIN' ]" 5 || fail "$name: the keyboard did not come back to the program"
  pass "$name"
}
answer "Return chooses the first button" Return Install
answer "Escape chooses the last button" Escape Cancel
answer "the button in between answers its own label" "Tab space" Later

check "a list without labels is refused" \
  'window.__VEMORA_HOST__.invoke("plugin:dialog|message", { message: "x", buttons: [] }).catch((e) => "rejected: " + e)' \
  '{"value":"rejected: buttons must be a non-empty list of labels"}'

#!/usr/bin/env bash
# needs: gui
# The real program under Xvfb: the page registers a system-wide shortcut, the keys pressed on the
# X server reach it as Pressed and Released (also with NumLock on), a second registration is
# refused, a held key is one press, and after unregistering the keys no longer reach it.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_program
wait_for_page || fail "the page did not load"

host='window.__VEMORA_HOST__'
shortcut='"CommandOrControl+Shift+0"'
events='window.__shortcut_events'

check "listen and register" "(async () => {
    window.__shortcut_events = [];
    await $host.listen('global-shortcut', (e) => window.__shortcut_events.push(e.payload));
    return $host.invoke('plugin:global-shortcut|register', { shortcuts: [$shortcut], handler: 7 });
  })()" '{"value":null}'
check "is registered" "$host.invoke('plugin:global-shortcut|is_registered', { shortcut: 'Ctrl+Shift+Digit0' })" \
  '{"value":true}'
check "second registration refused" \
  "$host.invoke('plugin:global-shortcut|register', { shortcuts: [$shortcut], handler: 8 }).catch((e) => 'rejected: ' + e)" \
  '{"value":"rejected: shortcut \"CommandOrControl+Shift+0\" is already registered"}'
check "invalid shortcut refused" \
  "$host.invoke('plugin:global-shortcut|register', { shortcuts: ['Ctrl+Nope'], handler: 9 }).catch((e) => 'rejected: ' + e)" \
  '{"value":"rejected: invalid shortcut \"Ctrl+Nope\": unknown key \"Nope\""}'

pressed='{"shortcut":"CommandOrControl+Shift+0","id":7,"state":"Pressed"}'
released='{"shortcut":"CommandOrControl+Shift+0","id":7,"state":"Released"}'
expect_events() {  # name, expected JSON of the events so far
  local want="{\"value\":$2}" got i
  for ((i = 0; i < 50; i++)); do
    got=$(page_eval "$events")
    [ "$got" = "$want" ] && { pass "$1"; return 0; }
    sleep 0.2
  done
  fail "$1: expected $want, got $got"
}

xdotool key 0 shift+0
xdotool key ctrl+shift+0
expect_events "pressed and released" "[$pressed,$released]"

# With NumLock on the X server reports one more modifier; the shortcut must still work.
xdotool key Num_Lock
xdotool key ctrl+shift+0
xdotool key Num_Lock
expect_events "pressed and released with NumLock on" "[$pressed,$released,$pressed,$released]"

# A key held past the autorepeat delay is still one press and one release.
xdotool keydown ctrl+shift+0
sleep 1.5
xdotool keyup 0
xdotool keyup ctrl+shift
expect_events "held key" "[$pressed,$released,$pressed,$released,$pressed,$released]"

check "unregister" "$host.invoke('plugin:global-shortcut|unregister', { shortcuts: [$shortcut] })" '{"value":null}'
check "not registered any more" "$host.invoke('plugin:global-shortcut|is_registered', { shortcut: $shortcut })" \
  '{"value":false}'
check "unregister again refused" \
  "$host.invoke('plugin:global-shortcut|unregister', { shortcuts: [$shortcut] }).catch((e) => 'rejected: ' + e)" \
  '{"value":"rejected: shortcut \"CommandOrControl+Shift+0\" is not registered"}'

# A marker shortcut shows when the keys of the first would have arrived.
check "register a marker" \
  "$host.invoke('plugin:global-shortcut|register', { shortcuts: ['Alt+F9'], handler: 9 })" '{"value":null}'
xdotool key ctrl+shift+0
xdotool key alt+F9
marker_pressed='{"shortcut":"Alt+F9","id":9,"state":"Pressed"}'
marker_released='{"shortcut":"Alt+F9","id":9,"state":"Released"}'
expect_events "no events after unregistering" "[$pressed,$released,$pressed,$released,$pressed,$released,$marker_pressed,$marker_released]"

check "unregister all" "(async () => {
    await $host.invoke('plugin:global-shortcut|unregister_all', {});
    return $host.invoke('plugin:global-shortcut|is_registered', { shortcut: 'Alt+F9' });
  })()" '{"value":false}'

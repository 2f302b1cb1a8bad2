#!/usr/bin/env bash
# needs: gui
# needs: standins
# The overlay's caption panel moves the window only while the button is held: a tap on an empty
# part of it (press and release at once, as a touchpad or `xdotool click` sends) leaves the
# window where it is and the next click reaches the page; a press held and dragged moves the
# window with the pointer, and the move ends at the release.
source "$(dirname "$0")/lib.sh"
start_signed_in_services

start_xvfb
# Openbox as it comes, less its own use of presses on windows (focus and raise): it holds each
# press until it has seen it, and one case below holds openbox stopped.
sed '/<context name="Client">/,/<\/context>/d' /etc/xdg/openbox/rc.xml >"$WORK/openbox-rc.xml"
grep -q '<context name="Frame">' "$WORK/openbox-rc.xml" && ! grep -q '<context name="Client">' "$WORK/openbox-rc.xml" ||
  fail "openbox's configuration is not as expected: $(grep -c context /etc/xdg/openbox/rc.xml) contexts"
start_window_manager --config-file "$WORK/openbox-rc.xml"
start_click_log

start_program
wait_for_page || fail "the page did not load"
sign_in_program drag-access drag-refresh /

wait_until main_window 15 || fail "no window named Vemora showed"
win=$(main_window)
geometry() {
  xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print w"x"h"+"x"+"y}'
}
wait_until '[ "$(geometry)" = "1000x470+460+530" ]' 20 || fail "the overlay is at $(geometry), not 1000x470+460+530"
[ "$(shown '[data-overlay-captions]')" = true ] || fail "the overlay shows no caption panel"

# Presses and releases of the left button that reach the page.
got=$(page_eval "(() => {
    window.__downs = 0;
    window.__ups = 0;
    document.addEventListener('mousedown', (e) => { if (e.button === 0) window.__downs++; }, true);
    document.addEventListener('mouseup', (e) => { if (e.button === 0) window.__ups++; }, true);
    return 'ok';
  })()")
[ "$got" = '{"value":"ok"}' ] || fail "counting the page's presses: $got"
downs() { page_eval 'window.__downs' | jq -r '.value'; }
ups() { page_eval 'window.__ups' | jq -r '.value'; }

# Two points, in the window's pixels, on the panel's empty part that starts a move: the first
# and one 60 px right of it, each checked where the page lays it out now.
read -r ax ay bx by < <(page_eval "(() => {
    const no = 'button,input,select,textarea,a,[role=\"button\"],[role=\"slider\"],[contenteditable],[data-no-drag],[data-caption-bubble]';
    const empty = (x, y) => {
      const el = document.elementFromPoint(x, y);
      return !!el && !!el.closest('[data-overlay-captions]') && !el.closest(no);
    };
    const r = document.querySelector('[data-caption-scroll]').getBoundingClientRect();
    for (let y = r.top + 20; y < r.bottom - 20; y += 10)
      for (let x = r.left + 40; x < r.right - 120; x += 10)
        if (empty(x, y) && empty(x + 60, y)) return [x, y, x + 60, y].map((v) => Math.round(v * devicePixelRatio)).join(' ');
    return '';
  })()" | jq -r '.value')
[ -n "${by:-}" ] || fail "no empty part of the caption panel: $(page_eval 'JSON.stringify(document.querySelector("[data-caption-scroll]").getBoundingClientRect())')"

# Rests the pointer on the window point ($1, $2) until the window takes input there.
rest_at() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove $((X + $1)) $((Y + $2))
  wait_until "pointer_over $win" 10 || fail "the window does not take the pointer at ($1, $2)"
}
# Waits until the page has had $1 presses, then until the host has answered what the page asked
# on them: the bridge answers in order, so a call made after them is answered after them.
host_took_press() {
  wait_until "[ \"\$(downs)\" = $1 ]" 10 || fail "the page had $(downs) presses, not $1"
  [ "$(page_eval "window.__VEMORA_HOST__.invoke('plugin:window|inner_size').then(() => 'answered')")" = '{"value":"answered"}' ] ||
    fail "the host did not answer after the press"
}

before=$(geometry)
rest_at "$ax" "$ay"
xdotool click 1
host_took_press 1
# A window that a move had taken would follow the pointer here, and the window manager would
# take the next click to end it.
rest_at "$bx" "$by"
xdotool click 1
wait_until '[ "$(downs)" = 2 ]' 10 ||
  fail "the click after a tap on the caption panel did not reach the page: $(downs) presses; the window is at $(geometry), was $before"
host_took_press 2
[ "$(geometry)" = "$before" ] || fail "a tap on the caption panel moved the window: $(geometry), was $before"
pass "a tap on the caption panel leaves the window where it is, and the next click reaches the page"

# A release that comes after the move was asked for but before the window manager took the
# pointer: the window manager, held stopped in between, gets the request only afterwards.
wm=$(pids_with_env openbox "DISPLAY=$DISPLAY")
[ -n "$wm" ] || fail "no window manager of this display"
rest_at "$ax" "$ay"
xdotool mousedown 1
kill -STOP "$wm"
host_took_press 3
xdotool mouseup 1
wait_until '[ "$(ups)" = 3 ]' 10 || fail "the page had $(ups) releases, not 3"
kill -CONT "$wm"
rest_at "$bx" "$by"
xdotool click 1
wait_until '[ "$(downs)" = 4 ]' 10 ||
  fail "the click after a release the window manager came late for did not reach the page: $(downs) presses; the window is at $(geometry), was $before"
host_took_press 4
[ "$(geometry)" = "$before" ] || fail "a release before the window manager took the pointer left a move: $(geometry), was $before"
pass "a release before the window manager takes the pointer ends the move it was asked for"

# Held and dragged: the window follows the pointer while the button is down.
rest_at "$ax" "$ay"
xdotool mousedown 1
host_took_press 5
for _ in 1 2 3 4 5 6 7 8; do xdotool mousemove_relative -- -15 -10; done
wait_until '[ "$(geometry)" = "1000x470+340+450" ]' 10 || fail "a held drag on the caption panel did not move the window: $(geometry)"
xdotool mouseup 1
pass "a press held and dragged on the caption panel moves the window with the pointer"

# Released, the move is over: the pointer goes on without the window, and clicks reach the page.
moved=$(geometry)
rest_at "$bx" "$by"
xdotool click 1
wait_until '[ "$(downs)" = 6 ]' 10 || fail "the click after a drag did not reach the page: $(downs) presses; the window is at $(geometry)"
host_took_press 6
[ "$(geometry)" = "$moved" ] || fail "the window moved on after the release: $(geometry), was $moved"
pass "the move ends at the release"

#!/usr/bin/env bash
# needs: gui
# needs: standins
# The program built against the stand-ins, signed in, with fullscreen mode stored in its last
# settings and a virtual monitor plugged in through the display stand-in: the overlay covers the
# screen and shows the split view, whose mirror pane draws what the virtual monitor's X server
# shows. An xclock put on that monitor appears in the mirror (its pixels, read back through the
# page) and the mirror follows its changes. Fullscreen switched off and on again with pointer
# clicks leaves the whole screen-sized window taking clicks.
source "$(dirname "$0")/lib.sh"
HEADLESS_BUILD=$BUILD
export SCREEN_SHOWN="$WORK/screen"
mkdir -p "$SCREEN_SHOWN"
start_signed_in_services
folder="$XDG_RUNTIME_DIR/vemora-vdisplay"
stand_ins() { pids_with_env vemora-vdisplay "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; }
trap 'for pid in $(stand_ins); do kill "$pid"; done; _cleanup' EXIT

# The monitor, set up through the display commands of the headless runner (the same stand-in
# folder as the program's).
printf '%s\n' virtual_display_install \
  'virtual_display_update_mode {"connectorIndex":0,"width":640,"height":360,"hz":60}' \
  'virtual_display_plug_in {"connectorIndex":0,"edid":0}' |
  "$HEADLESS_BUILD/vemora-cmd" >"$WORK/setup.out" 2>&1
[ "$(grep -c '"ok":true' "$WORK/setup.out")" = 3 ] || fail "setting up the monitor: $(cat "$WORK/setup.out")"
monitor=$(awk '$1 == 0 {print $2}' "$folder/monitors")
[ -n "$monitor" ] || fail "no monitor listed"
on_monitor() { XAUTHORITY="$folder/xauth-0" DISPLAY="$monitor" "$@"; }

start_xvfb
start_window_manager
start_program
wait_for_page || fail "the page did not load"
got=$(page_eval "(() => { localStorage.setItem('lc_last_settings', JSON.stringify({isFullscreenMode: true})); return 'ok'; })()")
[ "$got" = '{"value":"ok"}' ] || fail "storing the fullscreen flag: $got"
sign_in_program mirror-access mirror-refresh /

wait_until main_window 15 || fail "no window named Vemora showed"
win=$(main_window)
geometry() { xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w"x"h}'; }
wait_until '[ "$(geometry)" = 1920x1080 ]' 30 || fail "the fullscreen overlay is $(geometry)"
check "the split view with the mirror pane is the page" \
  "!!document.querySelector('[data-fullscreen-split] [data-mirror-pane] [data-mirror-canvas]')" '{"value":true}'

# What the mirror shows on the screen (Xvfb's frame buffer, as the user sees it): the frame's size,
# the share of the shown picture near the root colour, near xclock's white, and a coarse picture
# of it for telling changes. The page's image only says where the picture lies: its source changes
# with every frame, so a wait for one source to decode may never end on a busy machine.
mirror() {
  local placed origin
  # Between two frames the image has no size for a moment.
  placed=$(page_eval "(async () => {
    for (let i = 0; i < 100; i++) {
      const img = document.querySelector('[data-mirror-canvas] img');
      if (img && img.naturalWidth) {
        const r = img.getBoundingClientRect(), s = devicePixelRatio;
        return [r.left * s, r.top * s, r.width * s, r.height * s, img.naturalWidth, img.naturalHeight].map(Math.round).join(' ');
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    return null;
  })()" | jq -r '.value // empty')
  origin=$(xwininfo -id "$win" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x, y}')
  [ -n "$placed" ] && [ -n "$origin" ] || { echo '{"value":null}'; return; }
  # shellcheck disable=SC2086
  python3 - "$SCREEN_SHOWN/Xvfb_screen0" $origin $placed <<'PY'
import json, struct, sys
path = sys.argv[1]
ox, oy, left, top, width, height, nw, nh = map(int, sys.argv[2:])
with open(path, 'rb') as f:
    header = struct.unpack('>25I', f.read(100))
    size, sw, sh, bits, line, colours = header[0], header[4], header[5], header[11], header[12], header[19]
    f.seek(size + colours * 12)
    data = f.read(line * sh)
step = bits // 8
# The picture fills the image box keeping its aspect (object-fit: contain), centred.
scale = min(width / nw, height / nh)
x0, y0 = ox + left + (width - nw * scale) / 2, oy + top + (height - nh * scale) / 2
def pixel(x, y):
    sx, sy = int(x0 + x * scale), int(y0 + y * scale)
    if not (0 <= sx < sw and 0 <= sy < sh):
        return (0, 0, 0)
    i = sy * line + sx * step
    return (data[i + 2], data[i + 1], data[i])
root = white = n = 0
for y in range(0, nh, 2):
    for x in range(0, nw, 2):
        r, g, b = pixel(x, y)
        n += 1
        if abs(r - 0x30) < 12 and abs(g - 0x60) < 12 and abs(b - 0x90) < 12:
            root += 1
        elif r > 230 and g > 230 and b > 230:
            white += 1
sig = ''.join('1' if pixel(x, y)[0] < 128 else '0' for y in range(30, 330, 10) for x in range(100, 400, 10))
print(json.dumps({'value': {'size': f'{nw}x{nh}', 'root': round(100 * root / n), 'white': round(100 * white / n), 'sig': sig}}))
PY
}
on_monitor timeout 15 xsetroot -solid '#306090'
wait_until '[ "$(mirror | jq -r ".value.root // 0")" -ge 95 ]' 60 ||
  fail "the mirror does not show the monitor's root colour: $(mirror); log: $(tail -5 "$WORK/vemora.log")"
shown=$(mirror)
[ "$(jq -r .value.size <<<"$shown")" = 640x360 ] || fail "mirror size: $shown"
pass "the mirror shows the virtual monitor (640x360, its root colour)"

on_monitor xclock -update 1 -geometry 300x300+100+30 >"$WORK/xclock.log" 2>&1 &
track_pid $!
wait_until '[ "$(mirror | jq -r ".value.white // 0")" -ge 15 ]' 60 || fail "xclock does not appear in the mirror: $(mirror)"
pass "an xclock on the virtual monitor appears in the mirror"

signature() { mirror | jq -r '.value.sig // empty'; }
first=$(signature)
[ -n "$first" ] || fail "no picture of the mirror"
changed() { local now; now=$(signature); [ -n "$now" ] && [ "$now" != "$first" ]; }
wait_until changed 30 || fail "the mirror does not follow the clock's hands"
pass "the mirror follows the clock as it changes"

# Fullscreen switched off and on again with pointer clicks on the settings' hidden switch, after
# the windowed overlay let the pointer through once: the window grown back to the screen takes
# clicks on its controls outside the windowed size too.
flip_fullscreen() {
  click_element '[data-settings-button]'
  [ "$(shown '[data-settings-panel]')" = true ] || fail "the settings button did not open the settings"
  click_element '[data-settings-category="about"]'
  # The hidden section opens with five clicks on the title's last letter within two seconds.
  point_at '[data-settings-secret]'
  xdotool click --repeat 5 --delay 100 1
  click_element '[data-fullscreen-switch]'
}
# The settings may stay open over the new layout; closed through the page, as that is not what
# is tested here.
close_settings() {
  page_eval "document.querySelector('[data-settings-close]')?.click()" >/dev/null
  [ "$(shown '[data-settings-panel]' false)" = false ] || fail "the settings did not close"
}
flip_fullscreen
wait_until '[ "$(geometry)" != 1920x1080 ]' 30 || fail "switching fullscreen off left the window at $(geometry)"
check "the overlay is windowed" "!!document.querySelector('[data-fullscreen-split]')" '{"value":false}'
read -r windowed_w windowed_h < <(geometry | tr x ' ')
page_fills "${windowed_w}x$windowed_h" || fail "the page did not take the windowed size"
close_settings
pass "the settings' switch takes fullscreen off (${windowed_w}x${windowed_h})"

# A spot of the windowed overlay outside every element that takes the mouse.
free=$(page_eval '(() => {
    const boxes = [...document.querySelectorAll("[data-overlay-interactive]")].map((e) => e.getBoundingClientRect());
    const taken = (x, y) => boxes.some((r) => x >= r.left - 1 && x <= r.right + 1 && y >= r.top - 1 && y <= r.bottom + 1);
    for (let y = innerHeight - 2; y > 1; y -= 2)
      for (let x = 2; x < innerWidth - 1; x += 4) if (!taken(x, y)) return [x, y].map((v) => Math.round(v * devicePixelRatio)).join(" ");
    return "";
  })()' | jq -r '.value // empty')
[ -n "$free" ] || fail "no part of the windowed overlay lets the pointer through"
eval "$(xdotool getwindowgeometry --shell "$win")"
pointer_to $((X + ${free% *})) $((Y + ${free#* }))
top=$(top_level_of "$win")
wait_until '[ "$(window_under_pointer)" != "$top" ]' 10 || fail "the windowed overlay does not let the pointer through at ($free)"
pass "the windowed overlay lets the pointer through outside its controls"

flip_fullscreen
wait_until '[ "$(geometry)" = 1920x1080 ]' 30 || fail "switching fullscreen on left the window at $(geometry)"
check "the split view is back" "!!document.querySelector('[data-fullscreen-split]')" '{"value":true}'
page_fills 1920x1080 || fail "the page did not take the screen's size"
close_settings
# Each button is clicked where the windowed window did not reach.
click_outside_windowed() {  # selector, what its click shows, what that is
  local x y
  read -r x y <<<"$(element_centre "$1")"
  [ -n "$x" ] && { [ "$x" -ge "$windowed_w" ] || [ "$y" -ge "$windowed_h" ]; } ||
    fail "$1 is not outside the windowed ${windowed_w}x${windowed_h}: (${x:-none}, ${y:-none})"
  click_element "$1"
  [ "$(shown "$2")" = true ] ||
    fail "in fullscreen a click on $1 at ($x, $y) did not open $3 (the window under the pointer: $(window_under_pointer), the program's: $top)"
}
click_outside_windowed '[data-settings-button]' '[data-settings-panel]' "the settings"
close_settings
click_outside_windowed '[data-new-doc]' '[data-confirm-new-doc]' "the new-document dialog"
pass "back in fullscreen, the control bar's buttons outside the windowed size take pointer clicks"

#!/usr/bin/env bash
# needs: gui
# needs: standins
# The program built against the stand-ins, signed in, with fullscreen mode stored in its last
# settings and a virtual monitor plugged in through the display stand-in: the overlay covers the
# screen and shows the split view, whose mirror pane draws what the virtual monitor's X server
# shows. An xclock put on that monitor appears in the mirror (its pixels, read back through the
# page) and the mirror follows its changes.
source "$(dirname "$0")/lib.sh"
HEADLESS_BUILD=$BUILD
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

# What the mirror shows: its size, the share of pixels near the root colour, near xclock's white,
# and a coarse picture of it for telling changes.
mirror() {
  page_eval "(async () => {
    // The source changes with every frame: draw one that has finished decoding.
    let img = null;
    for (let i = 0; i < 50 && !img; i++) {
      const shown = document.querySelector('[data-mirror-canvas] img');
      if (shown) img = await shown.decode().then(() => shown, () => null);
      if (!img) await new Promise((r) => setTimeout(r, 20));
    }
    if (!img || !img.naturalWidth) return null;
    const c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let root = 0, white = 0, sig = '';
    const near = (i, r, gr, b) => Math.abs(d[i] - r) < 12 && Math.abs(d[i + 1] - gr) < 12 && Math.abs(d[i + 2] - b) < 12;
    for (let i = 0; i < d.length; i += 4) {
      if (near(i, 0x30, 0x60, 0x90)) root++;
      else if (d[i] > 230 && d[i + 1] > 230 && d[i + 2] > 230) white++;
    }
    for (let y = 30; y < 330; y += 10) for (let x = 100; x < 400; x += 10) sig += d[(y * c.width + x) * 4] < 128 ? '1' : '0';
    const n = d.length / 4;
    return {size: c.width + 'x' + c.height, root: Math.round(100 * root / n), white: Math.round(100 * white / n), sig};
  })()"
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

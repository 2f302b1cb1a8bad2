#!/usr/bin/env bash
# The headless runner answers argument errors and unknown commands exactly.
source "$(dirname "$0")/lib.sh"

out=$(printf 'set_window_geometry {"x":10,"y":20,"width":800}\nvpio_mic_start\nnot json {\n' | "$BUILD/vemora-cmd")
echo "$out"
[ "$(echo "$out" | sed -n 1p)" = '{"ok":false,"error":"invalid args `height` for command `set_window_geometry`: command set_window_geometry missing required key height"}' ] \
  || fail "missing height"
[ "$(echo "$out" | sed -n 2p)" = '{"ok":false,"error":"Command vpio_mic_start not found"}' ] || fail "vpio_mic_start"
[ "$(echo "$out" | wc -l)" -eq 3 ] || fail "one line per call"
echo "$out" | sed -n 3p | grep -q '"ok":false' || fail "bad JSON is answered"
pass "command runner"

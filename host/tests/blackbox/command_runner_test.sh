#!/usr/bin/env bash
# The headless runner answers argument errors and unknown commands exactly, and each reply
# carries the number of the call it answers.
source "$(dirname "$0")/lib.sh"

out=$(printf 'set_window_geometry {"x":10,"y":20,"width":800}\nvpio_mic_start\n\nnot json {\n' | "$BUILD/vemora-cmd")
echo "$out"
[ "$(echo "$out" | sed -n 1p)" = '{"id":1,"ok":false,"error":"invalid args `height` for command `set_window_geometry`: command set_window_geometry missing required key height"}' ] \
  || fail "missing height"
[ "$(echo "$out" | sed -n 2p)" = '{"id":2,"ok":false,"error":"Command vpio_mic_start not found"}' ] || fail "vpio_mic_start"
[ "$(echo "$out" | wc -l)" -eq 3 ] || fail "one line per call, none for a blank line"
echo "$out" | sed -n 3p | grep -q '^{"id":3,"ok":false' || fail "bad JSON is answered"
pass "command runner"

# An async call (on a worker) answers before the next line starts, even when that one would answer at once.
out=$(printf 'list_audio_devices\nget_app_channel\n' | PULSE_SERVER=unix:/nonexistent "$BUILD/vemora-cmd" 2>/dev/null)
echo "$out"
[ "$(echo "$out" | grep -c '^{"id":')" -eq 2 ] || fail "two replies: $out"
echo "$out" | sed -n 1p | grep -q '^{"id":1,"ok":false,"error":"DeviceEnumerator: ' || fail "the device list answers first: $out"
[ "$(echo "$out" | sed -n 2p)" = '{"id":2,"ok":true,"value":"stable"}' ] || fail "the channel answers second: $out"
pass "calls act in order and replies carry their call's number"

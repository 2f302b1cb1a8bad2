#!/usr/bin/env bash
# The virtual display's mirror through vemora-cmd on the display stand-in: frames are JPEG files
# that djpeg reads (baseline JFIF 1.02, 4:4:4, the quality-60 tables) and that show what the
# monitor's X server shows; a capture started before the plug-in ends with the adapter's text and
# stays ended until stopped; a mode change (the stand-in's new server) renews it and keeps the
# size of the start; a silent X server holds no stop and ends a set-up with its text, and a stop
# does not wait for a set-up that waits for such a server; an unplug
# ends the capture with its not-found text and leaves the last frame until the stop.
source "$(dirname "$0")/lib.sh"

export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"; chmod 700 "$XDG_RUNTIME_DIR"
folder="$XDG_RUNTIME_DIR/vemora-vdisplay"
stand_ins() { pids_with_env vemora-vdisplay "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; }
trap 'for pid in $(stand_ins); do kill "$pid"; done; _cleanup' EXIT

mkfifo "$WORK/in"
"$BUILD/vemora-cmd" <"$WORK/in" >"$WORK/out" 2>"$WORK/err" &
runner=$!
track_pid $runner
exec 3>"$WORK/in"
replies() { grep -c '"ok":' "$WORK/out" || true; }
# The reply line of the call.
reply() {
  local n=$(($(replies) + 1))
  echo "$1" >&3
  wait_until "[ \$(replies) -ge $n ]" 60 || fail "no reply to $1: $(cat "$WORK/err")"
  grep '"ok":' "$WORK/out" | sed -n "${n}p"
}
call() { reply "$1" | jq -r 'if .ok then (.value | tojson) else "error: " + .error end'; }
expect() { local got; got=$(call "$1"); [ "$got" = "$2" ] || fail "$1: expected $2, got $got"; }
# The newest frame into file $1 (empty when there is none).
frame() { reply virtual_display_get_frame | jq -r '.bytes' | base64 -d >"$1"; }
display_of() { awk -v c="$1" '$1 == c {print $2}' "$folder/monitors" 2>/dev/null; }
paint() { XAUTHORITY="$folder/xauth-0" timeout 15 xsetroot -display "$1" -solid "$2"; }
exits() { grep -c '^\[VirtualDisplay\] capture loop exited: ' "$WORK/err" || true; }
# "W H R G B" of a JPEG file: its size and the colour of its middle pixel, as djpeg decodes it.
decoded() {
  djpeg -pnm "$1" >"$WORK/decoded.ppm" || return 1
  python3 - "$WORK/decoded.ppm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos+1].isspace(): pos += 1
    end = pos
    while not data[end:end+1].isspace(): end += 1
    fields.append(data[pos:end]); pos = end
pos += 1
w, h = int(fields[1]), int(fields[2])
i = pos + ((h // 2) * w + w // 2) * 3
print(w, h, data[i], data[i + 1], data[i + 2])
PY
}
# Whether the decoded frame "$1" is of size $2 x $3 with the middle colour $4 $5 $6 within JPEG error.
shows() {
  python3 -c "import sys; w,h,r,g,b=map(int,'$1'.split()); e=[$2,$3,$4,$5,$6]; sys.exit(0 if [w,h]==e[:2] and all(abs(x-y)<=3 for x,y in zip([r,g,b],e[2:])) else 1)"
}
# Waits for a frame of size $1 x $2 whose middle is the colour $3 $4 $5.
wait_for_frame() {
  local i got
  for ((i = 0; i < 300; i++)); do
    frame "$WORK/frame.jpg"
    if [ -s "$WORK/frame.jpg" ] && got=$(decoded "$WORK/frame.jpg") && shows "$got" "$@"; then
      return 0
    fi
    sleep 0.1
  done
  fail "no $1x$2 frame of $3 $4 $5; last: ${got:-none}; $(cat "$WORK/err")"
}

frame "$WORK/frame.jpg"
[ ! -s "$WORK/frame.jpg" ] || fail "a frame before any capture"
expect virtual_display_stop_capture null
expect virtual_display_install '{"installed":true,"message":"VemoraDisplay driver installed. Open Windows Display Settings to confirm the virtual monitor — Phase 3 will wire it to capture."}'
expect virtual_display_start_capture null
wait_until '[ "$(exits)" -ge 1 ]' 30 || fail "the capture before the plug-in did not end: $(cat "$WORK/err")"
grep -qx '\[VirtualDisplay\] capture loop exited: No Vemora display adapter enumerated — is the monitor plugged in?' "$WORK/err" ||
  fail "exit line: $(cat "$WORK/err")"
expect 'virtual_display_update_mode {"connectorIndex":0,"width":640,"height":360,"hz":60}' null
expect 'virtual_display_plug_in {"connectorIndex":0,"edid":0}' null
first=$(display_of 0)
expect virtual_display_start_capture null
frame "$WORK/frame.jpg"
[ ! -s "$WORK/frame.jpg" ] || fail "the ended capture gave a frame after the plug-in"
pass "no frames before a capture; one started before the plug-in ends with the adapter's text and stays ended"

expect virtual_display_stop_capture null
expect virtual_display_start_capture null
expect virtual_display_start_capture null
# An X server resets when its last client leaves: the root is painted while the capture is on.
wait_for_frame 640 360 0 0 0
paint "$first" '#302010'
wait_for_frame 640 360 48 32 16
[ "$(cat /proc/$runner/task/*/comm | grep -cx display-capture)" = 1 ] || fail "not one capture thread"
python3 - "$WORK/frame.jpg" <<'PY' || fail "JPEG structure"
import sys
data = open(sys.argv[1], 'rb').read()
assert data[:2] == b'\xff\xd8' and data[-2:] == b'\xff\xd9', 'no SOI/EOI'
base_luma = [16,11,10,16,24,40,51,61,12,12,14,19,26,58,60,55,14,13,16,24,40,57,69,56,14,17,22,29,51,87,80,62,
             18,22,37,56,68,109,103,77,24,35,55,64,81,104,113,92,49,64,78,87,103,121,120,101,72,92,95,98,112,100,103,99]
base_chroma = [17,18,24,47,99,99,99,99,18,21,26,66,99,99,99,99,24,26,56,99,99,99,99,99,47,66,99,99,99,99,99,99] + [99] * 32
zigzag = [0,1,8,16,9,2,3,10,17,24,32,25,18,11,4,5,12,19,26,33,40,48,41,34,27,20,13,6,7,14,21,28,
          35,42,49,56,57,50,43,36,29,22,15,23,30,37,44,51,58,59,52,45,38,31,39,46,53,60,61,54,47,55,62,63]
def scaled(table): return [min(255, max(1, (table[z] * 80 + 50) // 100)) for z in zigzag]
pos, app0, sofs, tables = 2, None, [], {}
while True:
    assert data[pos] == 0xff, 'marker expected at %d' % pos
    marker = data[pos + 1]
    length = int.from_bytes(data[pos + 2:pos + 4], 'big')
    body = data[pos + 4:pos + 2 + length]
    if marker == 0xe0 and app0 is None: app0 = body
    if 0xc0 <= marker <= 0xcf and marker not in (0xc4, 0xc8, 0xcc): sofs.append((marker, body))
    if marker == 0xdb:
        i = 0
        while i < len(body):
            assert body[i] >> 4 == 0, '8-bit tables'
            tables[body[i] & 15] = list(body[i + 1:i + 65]); i += 65
    if marker == 0xda: break
    pos += 2 + length
assert app0 is not None and app0[:5] == b'JFIF\0' and app0[5:7] == b'\x01\x02', 'APP0 %r' % app0[:7]
assert len(sofs) == 1 and sofs[0][0] == 0xc0, 'frame headers %r' % [m for m, _ in sofs]
sof = sofs[0][1]
assert sof[0] == 8 and sof[5] == 3, 'precision/components'
assert [sof[6 + 3 * i + 1] for i in range(3)] == [0x11] * 3, 'sampling'
assert tables.get(0) == scaled(base_luma), 'luminance table'
assert tables.get(1) == scaled(base_chroma), 'chrominance table'
PY
pass "frames: djpeg decodes the monitor's colour at 640x360; SOI, JFIF 1.02, one baseline 4:4:4 header, quality-60 tables, EOI; one thread"

# The first read after a paint shows the paint, also when the frame before it was never read.
# Each round paints twice and reads once: the first picture goes into the slot unread, the second
# must replace it without a read (a read would let it in on its own, so none comes between). The
# pauses only let the capture see each paint: a round too quick for a busy machine is tried again
# with longer ones. Each round's second colour is new, so no round can pass on a frame that an
# earlier round's read let in.
first_read_after_paint() {
  local round=0 pause got=none
  local -a second=('#302010 48 32 16' '#103020 16 48 32' '#201030 32 16 48' '#303010 48 48 16' '#301030 48 16 48' '#103030 16 48 48')
  for pause in 0.3 0.6 1.2 2.4 4.8 9.6; do
    set -- ${second[round++]}
    paint "$first" '#0060c0'
    sleep "$pause"
    paint "$first" "$1"
    sleep "$pause"
    frame "$WORK/frame.jpg"
    got=$(decoded "$WORK/frame.jpg") || fail "the frame after the paint does not decode"
    shows "$got" 640 360 "$2" "$3" "$4" && return 0
  done
  fail "the first read after painting $1 over an unread #0060c0 shows $got"
}
first_read_after_paint
pass "the first read after a paint shows it, though the frame before it was never read"

paint "$first" '#0060c0'
wait_for_frame 640 360 0 96 192
expect 'virtual_display_update_mode {"connectorIndex":0,"width":800,"height":600,"hz":60}' null
second=$(display_of 0)
[ -n "$second" ] && [ "$second" != "$first" ] || fail "the mode change kept $first: $second"
wait_for_frame 640 360 0 0 0
paint "$second" '#c08040'
wait_for_frame 640 360 192 128 64
[ "$(exits)" = 1 ] || fail "the capture ended at the mode change: $(cat "$WORK/err")"
pass "the frames follow the content, and after a mode change ($first to $second) the capture goes on at 640x360"

# A monitor whose X server went silent holds neither the stop nor a new capture's set-up.
server=$(pgrep -P "$(stand_ins)" -x Xvfb)
kill -STOP "$server"
expect virtual_display_stop_capture null
expect virtual_display_start_capture null
wait_until '[ "$(exits)" -ge 2 ]' 60 || { kill -CONT "$server"; fail "the set-up on a silent server did not end: $(cat "$WORK/err")"; }
kill -CONT "$server"
grep -qxF "[VirtualDisplay] capture loop exited: DuplicateOutput failed: Error { code: HRESULT(0x887A0027), message: \"$second: the X server did not answer\" }" "$WORK/err" ||
  fail "exit line: $(cat "$WORK/err")"
expect virtual_display_stop_capture null
expect virtual_display_start_capture null
wait_for_frame 800 600 0 0 0
pass "a silent X server ends the set-up with its text and holds no stop; a new capture takes the new size"

# A stop while the set-up waits for a silent server answers without waiting for the set-up, which
# then ends on its own, with no line and without the server answering.
capture_threads() { cat /proc/$runner/task/*/comm | grep -cx display-capture || true; }
expect virtual_display_stop_capture null
kill -STOP "$server"
before=$(exits)
expect virtual_display_start_capture null
expect virtual_display_stop_capture null
[ "$(exits)" = "$before" ] || { kill -CONT "$server"; fail "the stop waited for the set-up: $(cat "$WORK/err")"; }
wait_until '[ "$(capture_threads)" = 0 ]' 30 || { kill -CONT "$server"; fail "the stopped set-up did not end"; }
kill -CONT "$server"
[ "$(exits)" = "$before" ] || fail "the stopped set-up wrote a line: $(cat "$WORK/err")"
expect virtual_display_start_capture null
wait_for_frame 800 600 0 0 0
pass "a stop during a set-up on a silent server answers at once; the set-up ends on its own, silently"

expect 'virtual_display_plug_out {"connectorIndex":0}' null
wait_until '[ "$(exits)" -ge 3 ]' 30 || fail "the unplug did not end the capture: $(cat "$WORK/err")"
grep -qx "\[VirtualDisplay\] capture loop exited: Vemora output '$second' not found in any DXGI adapter" "$WORK/err" ||
  fail "exit line: $(cat "$WORK/err")"
frame "$WORK/frame.jpg"
[ -s "$WORK/frame.jpg" ] || fail "the last frame went with the unplug"
expect virtual_display_stop_capture null
frame "$WORK/frame.jpg"
[ ! -s "$WORK/frame.jpg" ] || fail "a frame after the stop"
pass "an unplug ends the capture with its not-found text; the last frame stays until the stop"

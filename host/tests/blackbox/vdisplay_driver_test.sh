#!/usr/bin/env bash
# The virtual display on Linux through vemora-cmd: install registers vemora-vdisplayd and starts
# it, plug-in makes a real X display at 1920 x 1080, update-mode brings it back at the new mode,
# plug-out ends it, removal stops the stand-in. Hostile records on its socket get error statuses
# and it keeps serving. A monitor's X server lets in only clients with its cookie; a stopped
# stand-in or a hung X server holds no call; the stand-in's log stays bounded and its X servers
# get descriptors 0-2 only.
source "$(dirname "$0")/lib.sh"

export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"; chmod 700 "$XDG_RUNTIME_DIR"
folder="$XDG_RUNTIME_DIR/vemora-vdisplay"
stand_ins() { pids_with_env vemora-vdisplay "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; }
# Display numbers are shared with parallel tests, which may take a freed one at once: a gone
# server is told by the stand-in's own X servers, never by whether the number still answers.
stand_in_servers() { local pid; for pid in $(stand_ins); do pgrep -P "$pid" -x Xvfb; done; return 0; }
share=$(mktemp -d /tmp/vemora-cookie.XXXXXX)
trap 'touch "$WORK/release"; for pid in $(stand_ins); do kill -CONT "$pid"; kill "$pid"; done; rm -rf "$share"; _cleanup' EXIT

mkfifo "$WORK/in"
"$BUILD/vemora-cmd" <"$WORK/in" >"$WORK/out" 2>"$WORK/err" &
track_pid $!
exec 3>"$WORK/in"
replies() { grep -c '"ok":' "$WORK/out" || true; }
call() {
  local n=$(($(replies) + 1))
  echo "$1" >&3
  wait_until "[ \$(replies) -ge $n ]" 60 || fail "no reply to $1: $(cat "$WORK/err")"
  grep '"ok":' "$WORK/out" | sed -n "${n}p" | jq -r 'if .ok then (.value | tojson) else "error: " + .error end'
}
expect() { local got; got=$(call "$1"); [ "$got" = "$2" ] || fail "$1: expected $2, got $got"; }
display_of() { awk -v c="$1" '$1 == c {print $2}' "$folder/monitors" 2>/dev/null; }
# The size that display $1 of connector $2 (default 0) answers to a client with its cookie.
dimensions() { XAUTHORITY="$folder/xauth-${2:-0}" xdpyinfo -display "$1" 2>/dev/null | awk '/dimensions:/ {print $2}'; }
# Runs the rest as the user nobody, with XAUTHORITY=$1 and nothing else of ours.
as_nobody() {
  local auth=$1
  shift
  env -i PATH="$PATH" XAUTHORITY="$auth" setpriv --reuid=nobody --regid=nogroup --clear-groups -- timeout 15 "$@"
}
not_enumerated='error: SetupDiEnumDeviceInterfaces failed (Win32 error WIN32_ERROR(259)) — is the VemoraDisplay device installed and OK in Device Manager?'

expect virtual_display_is_installed false
expect virtual_display_is_loaded false
expect 'virtual_display_plug_in {"connectorIndex":0,"edid":0}' "$not_enumerated"
expect virtual_display_move_offscreen 'error: No Vemora display adapter enumerated — is the monitor plugged in?'
pass "nothing installed: the device and the adapter are not there"

expect virtual_display_install '{"installed":true,"message":"VemoraDisplay driver installed. Open Windows Display Settings to confirm the virtual monitor — Phase 3 will wire it to capture."}'
expect virtual_display_is_installed true
expect virtual_display_is_loaded true
grep -qx "Exec=\"$BUILD/vemora-vdisplayd\"" "$XDG_CONFIG_HOME/autostart/vemora-vdisplayd.desktop" || fail "no autostart entry"
[ "$(stat -c %a "$folder")" = 700 ] && [ -S "$folder/device" ] || fail "device socket: $(ls -la "$folder")"
[ "$(stand_ins | wc -l)" = 1 ] || fail "stand-ins: $(stand_ins)"
pass "install registers and starts vemora-vdisplayd; its socket is in a folder of this user's alone"

expect 'virtual_display_plug_in {"connectorIndex":0,"edid":0}' null
first=$(display_of 0)
[ -n "$first" ] || fail "no monitor listed: $(cat "$folder/monitors")"
[ "$(dimensions "$first")" = 1920x1080 ] || fail "$first answers $(dimensions "$first")"
expect 'virtual_display_plug_in {"connectorIndex":0,"edid":0}' 'error: DeviceIoControl(0x0030C004) failed: WIN32_ERROR(183)'
expect virtual_display_move_offscreen null
grep -qx "$first -32000 -32000" "$folder/placements" || fail "placement: $(cat "$folder/placements" 2>&1)"
pass "plug-in: $first answers at 1920x1080, a second plug-in is refused, the move is recorded"

[ "$(stat -c '%a %U' "$folder/xauth-0")" = "600 $(id -un)" ] || fail "authority file: $(ls -l "$folder")"
if as_nobody /nonexistent xdpyinfo -display "$first" >/dev/null 2>"$WORK/x.err"; then
  fail "another user reaches $first without the cookie"
fi
grep -q "unable to open display" "$WORK/x.err" || fail "xdpyinfo without the cookie: $(cat "$WORK/x.err")"
install -m 0644 "$folder/xauth-0" "$share/cookie"
chmod 0755 "$share"
as_nobody "$share/cookie" xdpyinfo -display "$first" >"$WORK/x.out" || fail "the cookie does not let in"
grep -q "dimensions: *1920x1080" "$WORK/x.out" || fail "with the cookie: $(cat "$WORK/x.out")"
pass "$first lets another user in only with the cookie of its 0600 authority file"

expect 'virtual_display_update_mode {"connectorIndex":0,"width":1280,"height":720,"hz":75}' null
second=$(display_of 0)
[ "$(dimensions "$second")" = 1280x720 ] || fail "$second answers $(dimensions "$second")"
wait_until '[ "$(stand_in_servers | wc -l)" = 1 ]' 10 || fail "the old server $first still runs"
pass "update-mode: the monitor comes back on $second at 1280x720"

# Hostile records straight to the socket: each gets its error status, the stand-in serves on.
python3 - "$folder/device" <<'PY' || fail "hostile records"
import socket, struct, sys
def session(frames):
    s = socket.socket(socket.AF_UNIX); s.settimeout(30); s.connect(sys.argv[1])
    assert struct.unpack("<I", s.recv(4))[0] == 0, "open refused"
    out = []
    for code, body in frames:
        s.sendall(struct.pack("<II", code, len(body)) + body)
        data = s.recv(4)
        out.append(struct.unpack("<I", data)[0] if len(data) == 4 else None)
    return s, out
s, got = session([
    (0x0030C004, b"\0" * 8),                                     # short
    (0x0030C008, b"\0" * 8),                                     # oversized
    (0x0030C00C, struct.pack("<5I", 0, 2, 640, 480, 60)),        # wrong mode count
    (0x0030C004, struct.pack("<II", 9, 0) + b"\0" * 16),         # connector out of range
    (0x0030C008, struct.pack("<I", 4)),                          # connector out of range
    (0x0030C00C, struct.pack("<5I", 0, 1, 0, 720, 60)),          # width 0
    (0x0030C010, b""),                                           # unknown code
])
assert got == [122, 87, 87, 87, 87, 87, 1], got
# A second open while the first is held is refused.
t = socket.socket(socket.AF_UNIX); t.settimeout(30); t.connect(sys.argv[1])
assert struct.unpack("<I", t.recv(4))[0] == 32, "second open not refused"
# A frame too long to be a record ends the connection after its status.
s.sendall(struct.pack("<II", 0x0030C004, 1 << 30))
assert struct.unpack("<I", s.recv(4))[0] == 87
assert s.recv(4) == b""
PY
[ "$(dimensions "$(display_of 0)")" = 1280x720 ] || fail "the monitor did not survive the hostile records"
pass "hostile records get error statuses; a second open is refused; the stand-in keeps serving"

# A stand-in that accepts nothing (stopped, its backlog full) fails the call within its bounds.
daemon=$(stand_ins)
kill -STOP "$daemon"
python3 - "$folder/device" "$WORK/release" <<'PY' &
import os, socket, sys, time
held = []
while True:
    s = socket.socket(socket.AF_UNIX)
    s.setblocking(False)
    try:
        s.connect(sys.argv[1])
    except BlockingIOError:
        break
    held.append(s)
    if len(held) > 4096:
        sys.exit("the backlog never filled")
open(sys.argv[2] + ".full", "w").close()
while not os.path.exists(sys.argv[2]):
    time.sleep(0.05)
PY
filler=$!
track_pid $filler
wait_until "[ -e '$WORK/release.full' ]" 30 || fail "the stand-in's backlog did not fill"
expect 'virtual_display_plug_out {"connectorIndex":0}' \
  'error: CreateFileW on VemoraDisplay device failed: Error { code: HRESULT(0x800705B4), message: "This operation returned because the timeout period expired." }'
touch "$WORK/release"
wait "$filler" || fail "backlog filler"
kill -CONT "$daemon"
[ "$(dimensions "$(display_of 0)")" = 1280x720 ] || fail "the monitor did not survive the stopped stand-in"
pass "a stand-in that accepts nothing fails the call in time; it serves on once it runs again"

# A hung X server is killed after a short wait: plug-out answers and the server is gone.
kill -STOP "$(stand_in_servers)"
expect 'virtual_display_plug_out {"connectorIndex":0}' null
wait_until '[ -z "$(stand_in_servers)" ]' 10 || fail "the hung server still runs"
[ ! -e "$folder/xauth-0" ] || fail "the authority file outlived its server"
expect 'virtual_display_plug_in {"connectorIndex":0,"edid":0}' null

second=$(display_of 0)
expect 'virtual_display_plug_out {"connectorIndex":0}' null
wait_until '[ -z "$(stand_in_servers)" ]' 10 || fail "$second still runs"
[ -z "$(display_of 0)" ] || fail "monitor still listed"
expect 'virtual_display_plug_out {"connectorIndex":0}' 'error: DeviceIoControl(0x0030C008) failed: WIN32_ERROR(1168)'
pass "plug-out: the display is gone, a hung one too"

expect virtual_display_uninstall null
expect virtual_display_is_installed false
expect virtual_display_is_loaded false
[ -z "$(stand_ins)" ] || fail "stand-in still running"
[ ! -e "$folder/device" ] || fail "socket left behind"
expect 'virtual_display_plug_out {"connectorIndex":0}' "$not_enumerated"
pass "uninstall stops the stand-in and removes its registration"

# The stand-in started straight away, as a session would: a look-up at the moment it starts is
# not taken for a second stand-in.
yes virtual_display_move_offscreen | "$BUILD/vemora-cmd" >/dev/null 2>&1 &
track_pid $!
yes virtual_display_move_offscreen | "$BUILD/vemora-cmd" >/dev/null 2>&1 &
track_pid $!
for i in $(seq 100); do
  "$BUILD/vemora-vdisplayd" 2>"$WORK/start.log" &
  pid=$!
  wait_until "[ -S '$folder/device' ] || grep -q another '$WORK/start.log'" 10
  [ -S "$folder/device" ] || fail "start $i during the look-ups: $(cat "$WORK/start.log")"
  kill "$pid"
  wait "$pid" || fail "start $i: $(cat "$WORK/start.log")"
done
pass "100 starts during continuous look-ups all serve"

# A descriptor the stand-in inherited reaches none of its X servers; a flood of bad records
# leaves a bounded log (the X servers' lines included); a hung X server does not hold the
# stand-in's end.
"$BUILD/vemora-vdisplayd" 9>"$WORK/marker" 2>"$WORK/daemon.log" &
daemon=$!
track_pid $daemon
wait_until "[ -S '$folder/device' ]" 10 || fail "no device: $(cat "$WORK/daemon.log")"
# A list that is not a file (a FIFO would hold the call's open) reads as no list.
rm -f "$folder/monitors"
mkfifo "$folder/monitors"
expect virtual_display_move_offscreen 'error: No Vemora display adapter enumerated — is the monitor plugged in?'
python3 - "$folder/device" <<'PY' || fail "flood: $(tail -3 "$WORK/daemon.log")"
import socket, struct, sys
def session():
    s = socket.socket(socket.AF_UNIX); s.settimeout(30); s.connect(sys.argv[1])
    assert status(s) == 0, "open refused"
    return s
def status(s):
    data = b""
    while len(data) < 4:
        chunk = s.recv(4 - len(data))
        assert chunk, "connection ended"
        data += chunk
    return struct.unpack("<I", data)[0]
s = session()
s.sendall(struct.pack("<II", 0x0030C004, 24) + struct.pack("<II", 1, 0) + b"\1" * 16)
assert status(s) == 0, "plug-in refused"
s.close()
# Each connection has a deadline of its own: a short one each, so that a slow machine keeps up.
for _ in range(30):
    s = session()
    for _ in range(10):
        s.sendall(struct.pack("<II", 0x0030C010, 0) * 100)
        assert [status(s) for _ in range(100)] == [1] * 100
    s.close()
PY
server=$(pgrep -P "$daemon" -x Xvfb) || fail "no X server"
fds=$(ls -l "/proc/$server/fd")
! grep -q "$WORK/marker" <<<"$fds" || fail "the X server inherited the stand-in's descriptor: $fds"
[ "$(readlink "/proc/$server/fd/0")" = /dev/null ] || fail "the X server's input: $fds"
size=$(stat -c %s "$WORK/daemon.log")
[ "$size" -le 1048576 ] || fail "the flood left a log of $size bytes"
tail -1 "$WORK/daemon.log" | grep -qx '\[vemora-vdisplayd\] log limit reached; later lines dropped' ||
  fail "the log does not say it ends: $(tail -1 "$WORK/daemon.log")"
kill -STOP "$server"
kill "$daemon"
wait_until "! kill -0 $daemon" 20 || fail "the stand-in hangs on its hung X server"
wait_until "! kill -0 $server" 10 || fail "the hung X server outlived the stand-in"
pass "a FIFO for a list holds no call; its X server gets no inherited descriptor; the flood left $size bytes of log; a hung server is killed at the end"

#!/usr/bin/env bash
# The virtual microphone's ring is outside input: a ring another user could read or feed is
# refused, and one that shrinks under the mapping gives error replies, never a crash.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"

export VEMORA_VMIC_RING="/vemora_vmic_trust_$$"
ring="/dev/shm${VEMORA_VMIC_RING}"
# A driver's ring, set up: header 1, capacity 96000.
python3 - "$ring" <<'EOF'
import os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)
os.ftruncate(fd, 384040)
os.pwrite(fd, struct.pack("<I", 1), 0)
os.pwrite(fd, struct.pack("<I", 96000), 16)
os.close(fd)
EOF
trap 'rm -f "$ring"; _cleanup' EXIT
# The driver serves its ring while it holds the lock on its first byte, as vemora-vmicd does.
python3 - "$ring" "$WORK/locked" <<'EOF' &
import fcntl, os, signal, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 1, 0))
open(sys.argv[2], "w").close()
signal.pause()
EOF
track_pid $!
wait_until "[ -e '$WORK/locked' ]" 10 || fail "the driver's lock was not taken"

start_runner
n=0
expect() {  # sends $1 and compares its reply with $2
  n=$((n + 1))
  send "$1"
  wait_reply $n
  [ "$(reply $n)" = "$2" ] || fail "$1: expected $2, got $(reply $n)"
}
block=$(head -c 7680 /dev/zero | base64 -w0)

chmod 666 "$ring"
expect virtual_mic_start '{"ok":false,"error":"shared ring refused: the section is writable by group or others (mode 0666)"}'
expect virtual_mic_consumer_pos '{"ok":true,"value":-1}'
chmod 600 "$ring"
chown 4321 "$ring"
expect virtual_mic_start "{\"ok\":false,\"error\":\"shared ring refused: the section is owned by uid 4321, not by this user (uid $(id -u))\"}"
chown "$(id -u)" "$ring"
pass "a ring another user owns or may write is refused"

expect virtual_mic_start '{"ok":true,"value":null}'
expect "virtual_mic_write {\"samplesB64\":\"$block\"}" '{"ok":true,"value":null}'
truncate -s 4096 "$ring"
expect "virtual_mic_write {\"samplesB64\":\"$block\"}" '{"ok":false,"error":"shared ring section shrank to 4096 bytes, 384040 needed"}'
expect virtual_mic_consumer_pos '{"ok":true,"value":-1}'
expect virtual_mic_start '{"ok":false,"error":"shared ring section is too small: 4096 bytes, 384040 needed"}'
expect "virtual_mic_write {\"samplesB64\":\"$block\"}" '{"ok":true,"value":null}'
kill -0 "${_cleanup_pids[1]}" || fail "the runner died"
grep -qi "bus error\|signal" "$WORK/err" && fail "runner: $(cat "$WORK/err")"
pass "a ring that shrinks after mapping gives error replies and the runner lives on"

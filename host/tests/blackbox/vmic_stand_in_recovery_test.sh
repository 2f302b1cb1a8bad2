#!/usr/bin/env bash
# runs on: pulseaudio pipewire
# The virtual microphone's stand-in when things go wrong: two started at once leave one serving
# the ring; after one is killed a new one takes its leftover source's place and the program's
# writes reach it again; a Ctrl-C (SIGINT, then SIGTERM) removes its ring; it outlives a restart
# of the sound server; a ring another process broke under it is set up again, never a SIGBUS.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
# A sound server too busy to answer fails the call instead of holding the test.
pactl() { timeout 15 pactl "$@"; }

start_audio_server
export VEMORA_VMIC_RING="/vemora_vmic_recovery_$$"
ring="/dev/shm${VEMORA_VMIC_RING}"
stand_ins() { pids_with_env vemora-vmicd "VEMORA_VMIC_RING=$VEMORA_VMIC_RING"; }
trap 'for pid in $(stand_ins); do kill -9 "$pid"; done; rm -f "$ring"; _cleanup' EXIT
# The names of the sources described as ours.
vmic_sources() {
  pactl list sources 2>/dev/null | awk '/^\tName: / {name = $2}
    /^\tDescription: / {sub(/^\tDescription: /, ""); if ($0 == "Vemora Virtual Microphone") print name}'
}
start_stand_in() {
  "$BUILD/vemora-vmicd" 2>>"$WORK/vmicd-$1.log" &
  track_pid $!
  eval "$1=$!"
}
wait_source() { wait_until '[ "$(vmic_sources)" = vemora_vmic ]' 20 || fail "$1: sources $(vmic_sources | xargs)"; }
# The source can show before the ring's header is written (and the last round's may linger on a
# busy machine): the stand-in says when both are in place.
wait_ready() {
  wait_until "grep -q ready '$WORK/vmicd-$1.log'" 20 || fail "the stand-in $1: $(cat "$WORK/vmicd-$1.log")"
  wait_source "$2"
}

# Gone, or a zombie nobody has reaped yet.
ended() { [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || echo gone)" = Z ] || ! kill -0 "$1" 2>/dev/null; }
for round in 1 2 3 4 5 6 7 8 9 10; do
  start_stand_in first
  start_stand_in second
  # Counting the running stand-ins is no test: one that has not reached exec yet is not counted.
  # The pair has settled once one of the two has ended.
  wait_until 'ended $first || ended $second' 20 || fail "round $round: two stand-ins serve one ring: $(stand_ins | xargs)"
  if ended $first; then survivor=$second; else survivor=$first; fi
  ! ended $survivor || fail "round $round: no stand-in left: $(cat "$WORK"/vmicd-*.log)"
  wait_source "round $round"
  [ "$(stand_ins)" = "$survivor" ] || fail "round $round: the stand-ins running are $(stand_ins | xargs), not $survivor"
  # The ring the name leads to is the one the survivor plays.
  grep "${VEMORA_VMIC_RING#/}" "/proc/$survivor/maps" | grep -qv deleted \
    || fail "round $round: the survivor plays a ring that is no longer there"
  kill -TERM "$survivor"
  wait_until '[ -z "$(stand_ins)" ]' 20 || fail "round $round: a stand-in does not end: $(stand_ins | xargs)"
  wait $first $second 2>/dev/null || true
  [ ! -e "$ring" ] || fail "round $round: the ring is left behind"
done
grep -q "is served by another driver" "$WORK/vmicd-second.log" "$WORK/vmicd-first.log" \
  || fail "no stand-in said it left the ring to another"
pass "of two stand-ins started at once, one serves the ring and the other ends"

sox -n -r 48000 -c 1 -b 32 -e floating-point -t raw "$WORK/tone.raw" synth 1 sine 480 vol 0.5
split -b 7680 -d -a 3 "$WORK/tone.raw" "$WORK/block."
start_runner
# The calls are numbered in this shell (never in a subshell): `answer` holds the last reply.
n=0
call() { n=$((n + 1)); send "$1"; wait_reply $n; answer=$(reply $n); }
# Sets `peak` to the loudest sample a recorder of the virtual microphone hears while one second
# of the tone is written, paced like the page; every write must succeed.
record_tone() {
  parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/rec.raw" &
  local parec=$! f first=$((n + 1)) i
  wait_until 'pactl list source-outputs | grep -q parec' 10 || fail "parec does not record"
  for f in "$WORK"/block.*; do
    n=$((n + 1))
    send "virtual_mic_write {\"samplesB64\":\"$(base64 -w0 "$f")\"}"
    sleep 0.04
  done
  wait_reply $n
  for ((i = first; i <= n; i++)); do
    [ "$(reply $i)" = '{"ok":true,"value":null}' ] || fail "write $i: $(reply $i)"
  done
  # The tone reaches the recorder a lead and a server period after its write; a busy machine
  # takes longer.
  wait_until 'heard "$(recorded_peak)"' 10 || true
  kill $parec; wait $parec 2>/dev/null || true
  peak=$(recorded_peak)
}
recorded_peak() { od -An -v -f -w4 "$WORK/rec.raw" | awk '{a = $1 < 0 ? -$1 : $1; if (a > m) m = a} END {printf "%f", m}'; }
heard() { awk -v p="$1" 'BEGIN {exit !(p > 0.49 && p < 0.51)}'; }

start_stand_in killed
wait_ready killed "first start"
call virtual_mic_start
[ "$answer" = '{"ok":true,"value":null}' ] || fail "start: $answer"
record_tone; heard "$peak" || fail "before the kill the recorder heard peak $peak"
kill -KILL "$killed"
wait "$killed" 2>/dev/null || true
[ "$(vmic_sources)" = vemora_vmic ] || fail "the killed stand-in's source is not left behind: $(vmic_sources | xargs)"
call virtual_mic_is_loaded
[ "$answer" = '{"ok":true,"value":false}' ] || fail "loaded with the stand-in killed: $answer"
call "virtual_mic_write {\"samplesB64\":\"$(base64 -w0 "$WORK/block.000")\"}"
[ "$answer" = '{"ok":false,"error":"ring not initialized"}' ] || fail "a write into the ring nobody reads: $answer"
start_stand_in restarted
wait_until 'grep -q "ready" "$WORK/vmicd-restarted.log"' 20 || fail "the new stand-in: $(cat "$WORK/vmicd-restarted.log")"
[ "$(vmic_sources)" = vemora_vmic ] || fail "sources after the restart: $(vmic_sources | xargs)"
grep -q "removing the source left behind" "$WORK/vmicd-restarted.log" || fail "$(cat "$WORK/vmicd-restarted.log")"
call virtual_mic_is_loaded
[ "$answer" = '{"ok":true,"value":true}' ] || fail "not loaded after the restart: $answer"
record_tone; heard "$peak" || fail "after the restart the recorder heard peak $peak"
pass "after a killed stand-in the next one replaces its source, and the program's writes reach it (peak $peak)"

# The sound server restarts under the stand-in, and stays away meanwhile for several of its tries
# to reach it again: a listener on the server's socket counts them and hangs up on each.
keep_server_away() {
  python3 - "$XDG_RUNTIME_DIR/pulse/native" "$WORK/tries" <<'PY' &
import os, socket, sys
path, tries = sys.argv[1], sys.argv[2]
os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
if os.path.exists(path):
    os.unlink(path)
s = socket.socket(socket.AF_UNIX)
s.bind(path)
s.listen()
s.settimeout(30)
n = 0
try:
    while n < 4:
        s.accept()[0].close()
        n += 1
        open(tries, "w").write(str(n))
finally:
    os.unlink(path)
PY
  local listener=$!
  track_pid $listener
  wait "$listener" || fail "the stand-in did not try to reach the server 4 times: $(cat "$WORK/tries" 2>/dev/null)"
}
if on_pipewire; then
  kill "$PIPEWIRE_PULSE_PID"
  wait_until '! pactl info' 10 || fail "pipewire-pulse did not end"
  keep_server_away
  pipewire-pulse >>"$WORK/pipewire-pulse.log" 2>&1 &
  PIPEWIRE_PULSE_PID=$!
  track_pid $PIPEWIRE_PULSE_PID
  wait_until "pactl info" 10 || fail "pipewire-pulse does not answer again"
else
  pulseaudio --kill
  wait_until '! pactl info' 10 || fail "PulseAudio did not end"
  keep_server_away
  start_pulse
fi
wait_until 'grep -q "back on the sound server" "$WORK/vmicd-restarted.log"' 20 \
  || fail "the source did not come back: $(cat "$WORK/vmicd-restarted.log")"
# A session's log must not fill up with the tries: the loss and the return are said once each.
for line in "the sound server went away" "back on the sound server"; do
  [ "$(grep -c "$line" "$WORK/vmicd-restarted.log")" = 1 ] || fail "\"$line\" not once: $(cat "$WORK/vmicd-restarted.log")"
done
kill -0 "$restarted" || fail "the stand-in ended with the server"
[ "$(vmic_sources)" = vemora_vmic ] || fail "sources after the server's restart: $(vmic_sources | xargs)"
record_tone; heard "$peak" || fail "after the server's restart the recorder heard peak $peak"
pass "the stand-in outlives a restart of the sound server and keeps its ring (peak $peak)"

# A machine too busy to run the stand-in in time: what held it back is told at most once a second,
# with how many ticks it held back, so the log lasts the session.
log=$WORK/vmicd-restarted.log
count_of() { grep -c "$1" "$log" || true; }
from=${EPOCHREALTIME/./}
records=$(count_of "a program records") held=$(count_of "held back for")
parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >/dev/null &
parec=$!
track_pid $parec
wait_until '[ "$(count_of "a program records")" -gt "$records" ]' 10 || fail "the stand-in does not read: $(tail -3 "$log")"
for i in $(seq 20); do
  kill -STOP "$restarted"; sleep 0.04; kill -CONT "$restarted"; sleep 0.01
done
nobody=$(count_of "nobody records")
kill $parec; wait $parec 2>/dev/null || true
wait_until '[ "$(count_of "nobody records")" -gt "$nobody" ]' 10 || fail "the stand-in did not see parec end"
seconds=$(((${EPOCHREALTIME/./} - from) / 1000000))
lines=$(grep "held back for" "$log" | tail -n +$((held + 1)))
told=$(wc -l <<<"$lines")
ticks=$(awk '{n = match($0, /longest of [0-9]+ ticks/) ? substr($0, RSTART + 11) + 0 : 1; s += n} END {print s + 0}' <<<"$lines")
[ -n "$lines" ] || fail "20 ticks held back for 40 ms and no line said so: $(tail -5 "$log")"
((told <= seconds + 2)) || fail "$told lines on held-back ticks in $seconds s: $lines"
pass "$ticks ticks held back are told in $told lines over $seconds s"

# Another process of the user breaks the ring under the stand-in: writes over its header, cuts
# it short, opens it to others, removes it and puts an object of its own under the name. Each
# time the stand-in sets it up again and says so, and the program's writes are heard again: those
# of a program that went on writing, or with "restart", of its next start.
repairs() { grep -c "another process" "$log" || true; }
broken_ring_heard_again() {  # what was done, the command that does it, and "restart" or nothing
  local before
  if [ "${3:-}" = restart ]; then
    call virtual_mic_stop
    [ "$answer" = '{"ok":true,"value":null}' ] || fail "$1: stop: $answer"
  fi
  before=$(repairs)
  eval "$2"
  wait_until '[ "$(repairs)" -gt "$before" ]' 10 || fail "$1: the stand-in did not set the ring up again: $(tail -3 "$log")"
  kill -0 "$restarted" || fail "$1: the stand-in ended: $(tail -3 "$log")"
  if [ "${3:-}" = restart ]; then
    call virtual_mic_start
    [ "$answer" = '{"ok":true,"value":null}' ] || fail "$1: the start after it: $answer"
  fi
  record_tone; heard "$peak" || fail "$1: the recorder heard peak $peak; $(tail -3 "$log")"
  pass "$1: the stand-in sets the ring up again ($(grep "another process" "$log" | tail -1 | sed 's/.*another process //')) and it sounds again (peak $peak)"
}
spoil_header() {
  python3 - "$ring" <<'PY'
import os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR)
os.pwrite(fd, struct.pack("<I", 0), 0)
os.pwrite(fd, struct.pack("<I", 0), 16)
PY
}
# In one step, as the stand-in would make its own again in between.
replace_ring() {
  python3 - "$ring" <<'PY'
import os, sys
fd = os.open(sys.argv[1] + ".other", os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)
os.ftruncate(fd, 4096)
os.rename(sys.argv[1] + ".other", sys.argv[1])
PY
}
broken_ring_heard_again "header and capacity written over with zeros" spoil_header
broken_ring_heard_again "the ring cut short" 'truncate -s 4096 "$ring"'
broken_ring_heard_again "the ring removed and another object put under its name" replace_ring
broken_ring_heard_again "header written over while the program was stopped" spoil_header restart
broken_ring_heard_again "the ring opened to others" 'chmod 666 "$ring"' restart
kill -TERM "$restarted"
wait "$restarted" || fail "the stand-in did not end cleanly: $(tail -3 "$log")"
[ ! -e "$ring" ] || fail "the ring made again is left behind"

# A terminal's Ctrl-C, and the SIGTERM of whoever started it close behind, at the moments the
# stand-in is between taking its source away and removing its ring.
for delay in 0 0.002 0.004 0.006 0.008 0.012 0.02; do
  try=$delay
  start_stand_in interrupted
  wait_source "Ctrl-C, SIGTERM after $delay s"
  kill -INT "$interrupted"
  sleep $delay
  kill -TERM "$interrupted" 2>/dev/null || true
  status=0
  wait "$interrupted" || status=$?
  [ "$status" = 0 ] || fail "try $try: ended with status $status"
  [ ! -e "$ring" ] || fail "try $try: the ring is left in /dev/shm"
  wait_until '[ -z "$(vmic_sources)" ]' 10 || fail "try $try: the source is left behind"
done
pass "SIGINT followed by SIGTERM removes source and ring"

# A start after the stand-in was killed finds only the ring it left: nobody would read what is
# written, so the start answers as without a driver, and the writes after it are dropped.
start_stand_in last
wait_ready last "before the last kill"
call virtual_mic_start
[ "$answer" = '{"ok":true,"value":null}' ] || fail "start with a stand-in: $answer"
kill -KILL "$last"
wait "$last" 2>/dev/null || true
[ -e "$ring" ] || fail "the killed stand-in's ring is not left behind"
call virtual_mic_start
[[ "$answer" == '{"ok":false,"error":"OpenFileMappingW(Global\\vemora_vmic_ring) failed: the section is left over from a driver that ended; none serves it (VemoraAudio driver isn'"'"'t loaded -- '* ]] ||
  fail "start over the ring a killed stand-in left: $answer"
call "virtual_mic_write {\"samplesB64\":\"$(base64 -w0 "$WORK/block.000")\"}"
[ "$answer" = '{"ok":true,"value":null}' ] || fail "a write after the failed start: $answer"
pass "a start over the ring of a killed stand-in answers that no driver is loaded"

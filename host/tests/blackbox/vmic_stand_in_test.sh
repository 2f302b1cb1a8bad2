#!/usr/bin/env bash
# runs on: pulseaudio pipewire
# The virtual microphone end to end: interpreter voice written through vemora-cmd comes out of
# the stand-in's source at its level and never out of computer-sound capture, other programs see
# an input only, and the driver's read position moves only while a program records.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"

start_audio_server
export VEMORA_VMIC_RING="/vemora_vmic_test_$$"
cmd() { printf '%s\n' "$@" | "$BUILD/vemora-cmd" | without_ids; }
consumer_pos() { cmd virtual_mic_consumer_pos | sed -n 's/^{"ok":true,"value":\(-\?[0-9]*\)}$/\1/p'; }

# Without the driver.
out=$(cmd virtual_mic_start virtual_mic_consumer_pos)
expected_start='{"ok":false,"error":"OpenFileMappingW(Global\\vemora_vmic_ring) failed: Error { code: HRESULT(0x80070002), message: \"No such file or directory\" } (VemoraAudio driver isn'"'"'t loaded -- run Install Driver, then let Windows finish loading the kernel module)"}'
[ "$(echo "$out" | sed -n 1p)" = "$expected_start" ] || fail "start without the driver: $out"
[ "$(echo "$out" | sed -n 2p)" = '{"ok":true,"value":-1}' ] || fail "consumer_pos without the driver: $out"
pass "no driver: open failure and -1"

# An object left behind by a stand-in that crashed is replaced; a live one is not.
: >"/dev/shm${VEMORA_VMIC_RING}"
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
vmicd=$!
track_pid $vmicd
wait_until '[ "$(consumer_pos)" = 0 ]' 10 || fail "the stand-in did not come up: $(cat "$WORK/vmicd.log")"
# The feeding thread is a real-time one where the system lets this user have one (field 41 of
# its stat: 1 is SCHED_FIFO); where it does not, the log says why.
policy=$(sed 's/^.*) //' "/proc/$vmicd/stat" | awk '{print $39}')
if chrt -f 1 true 2>/dev/null; then
  [ "$policy" = 1 ] || fail "the stand-in feeds with scheduling policy $policy, not real-time: $(cat "$WORK/vmicd.log")"
else
  grep -q "feeding without real-time priority: " "$WORK/vmicd.log" || fail "no real-time priority and no word of it"
fi
pass "the stand-in feeds as a real-time thread where allowed"
if "$BUILD/vemora-vmicd" 2>"$WORK/second.log"; then fail "a second stand-in ran on the same ring"; fi
grep -qF "is served by another driver (VEMORA_VMIC_RING names another ring)" "$WORK/second.log" || fail "second stand-in: $(cat "$WORK/second.log")"
[ "$(consumer_pos)" = 0 ] || fail "the second stand-in disturbed the first"
[ "$(stat -c %a "/dev/shm${VEMORA_VMIC_RING}")" = 600 ] || fail "the ring is not private to its user"
[ "$(consumer_pos)" = 0 ] || fail "read_pos moved while nobody records"

# What a browser lists: the source among the inputs, nothing of ours among the outputs.
pactl list sources | grep -q 'Description: Vemora Virtual Microphone$' || fail "no source: $(pactl list short sources)"
pactl list sinks | grep -qi 'vemora_vmic\|Description: Vemora' && fail "a sink of ours is listed as a speaker: $(pactl list short sinks)"
pactl list sink-inputs | grep -qi vemora && fail "the stand-in plays into a sink"
pass "the virtual microphone is an input only"

parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/rec.raw" &
parec=$!
track_pid $parec
wait_until '[ "$(consumer_pos)" -gt 0 ]' 10 || fail "read_pos does not move while parec records"
p1=$(consumer_pos); sleep 0.3; p2=$(consumer_pos)
[ "$p2" -gt "$p1" ] || fail "read_pos stands still while parec records ($p1, $p2)"
pass "read_pos advances while parec records"

# One second of a 0.5 tone in 40 ms blocks, paced like the page's mixer.
sox -n -r 48000 -c 1 -b 32 -e floating-point -t raw "$WORK/tone.raw" synth 1 sine 480 vol 0.5
split -b 7680 -d -a 3 "$WORK/tone.raw" "$WORK/block."
# Computer sound is captured meanwhile: none of the tone may show up in it.
feed() {
  echo 'start_audio_capture {"mode":"loopback"}'
  echo virtual_mic_start
  sleep 0.5  # the runner is up before the pacing starts
  local start=${EPOCHREALTIME/./} i=0 f now wait_us
  for f in "$WORK"/block.*; do
    now=${EPOCHREALTIME/./}
    wait_us=$((start + i * 40000 - now))
    # Late blocks are not sent in a burst to catch up: a burst would run past the latency cap.
    if ((wait_us > 0)); then sleep "$(printf '0.%06d' "$wait_us")"; else start=$((now - i * 40000)); fi
    echo "virtual_mic_write {\"samplesB64\":\"$(base64 -w0 "$f")\"}"
    i=$((i + 1))
  done
  sleep 0.3
  echo virtual_mic_stop
  echo 'stop_audio_capture {}'
}
feed | "$BUILD/vemora-cmd" >"$WORK/out" 2>"$WORK/err"
replies=$(without_ids <"$WORK/out" | grep '^{"ok"')
[ "$(echo "$replies" | wc -l)" -eq 29 ] || fail "one reply per call: $replies"
[ -z "$(echo "$replies" | grep -v '^{"ok":true,"value":null}$')" ] || fail "a call failed: $(echo "$replies" | grep -v null | head -3)"

sleep 0.2
kill $parec; wait $parec 2>/dev/null || true
read -r peak loud < <(od -An -v -f -w4 "$WORK/rec.raw" | awk '{a = $1 < 0 ? -$1 : $1; if (a > m) m = a; if (a > 0.4) n++} END {printf "%f %d\n", m, n}')
echo "recorded peak $peak, $loud samples above 0.4 (the whole tone has 20160)"
awk -v p="$peak" 'BEGIN {exit !(p > 0.49 && p < 0.51)}' || fail "peak $peak is not the tone's 0.5"
# A busy machine may drop a block or two; most of the tone must come through.
[ "$loud" -ge 14000 ] || fail "only $loud samples of the tone came through"
pass "parec records the tone at its level"

[ "$(chunk_count loopback)" -ge 25 ] || fail "computer sound was not captured: $(cat "$WORK/err")"
loudest=$(chunk_lines loopback | python3 -c '
import base64, re, struct, sys
peak = 0.0
for line in sys.stdin:
    data = base64.b64decode(re.search(r"\"samples_b64\":\"([^\"]*)\"", line).group(1))
    peak = max([peak] + [abs(v) for v in struct.unpack("<%df" % (len(data) // 4), data)])
print("%f" % peak)')
awk -v p="$loudest" 'BEGIN {exit !(p < 0.001)}' || fail "the virtual microphone reached computer sound (peak $loudest)"
pass "nothing of the virtual microphone reaches computer sound (peak $loudest)"

stands_still() { local a b; a=$(consumer_pos); sleep 0.3; b=$(consumer_pos); [ "$a" = "$b" ]; }
wait_until stands_still 10 || fail "read_pos keeps moving after parec ended"
pass "read_pos stops when parec ends"

kill -TERM $vmicd
wait $vmicd || fail "the stand-in did not end cleanly: $(cat "$WORK/vmicd.log")"
[ ! -e "/dev/shm${VEMORA_VMIC_RING}" ] || fail "the ring object is left behind"
! pactl list short sources | grep -q vemora_vmic || fail "the source is left behind"
ls -d "$XDG_RUNTIME_DIR"/vemora-vmic.* 2>/dev/null && fail "the pipe's folder is left behind"
[ "$(consumer_pos)" = -1 ] || fail "consumer_pos after the stand-in ended"
pass "the stand-in removes its source, pipe and ring on SIGTERM"

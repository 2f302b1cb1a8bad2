#!/usr/bin/env bash
# The host's load with both captures and the virtual microphone running: vemora-cmd records the
# microphone and the computer sound of a private PulseAudio while a feeder writes 40 ms voice
# blocks at their real pace into the stand-in driver's ring. Prints its CPU share of one core
# over the window ($1 seconds, default 30) and its memory.
source "$(dirname "$0")/../tests/blackbox/lib.sh"
source "$(dirname "$0")/../tests/blackbox/audio_helpers.sh"
seconds=${1:-30}

start_pulse
export VEMORA_VMIC_RING="/vemora_vmic_probe_$$"
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
play_tone vemora_test_sink 0.3
parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >/dev/null &
track_pid $!

sox -n -r 48000 -c 1 -b 32 -e floating-point -t raw "$WORK/block.raw" trim 0 0.04 synth 0.04 sine 480 vol 0.5
block=$(base64 -w0 "$WORK/block.raw")
start_runner
runner=${_cleanup_pids[-1]}
send 'start_audio_capture {"mode":"mic","deviceId":"vemora_test_sink"}'
send 'start_audio_capture {"mode":"loopback"}'
wait_until '[ -n "$(pactl list short sources | grep vemora_vmic)" ]' 10 || fail "the stand-in did not come up"
send virtual_mic_start
wait_reply 3
wait_chunks mic 5
wait_chunks loopback 5

ticks() { awk '{print $14 + $15}' "/proc/$runner/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); w0=${EPOCHREALTIME/./}
start=$w0 i=0
while :; do
  now=${EPOCHREALTIME/./}
  ((now - w0 < seconds * 1000000)) || break
  send "virtual_mic_write {\"samplesB64\":\"$block\"}"
  i=$((i + 1))
  wait_us=$((start + i * 40000 - ${EPOCHREALTIME/./}))
  ((wait_us > 0)) && sleep "$(printf '0.%06d' "$wait_us")"
done
t1=$(ticks); w1=${EPOCHREALTIME/./}
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$runner/status")
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$runner/status")
failed=$(grep -c '^{"ok":false' "$WORK/out" || true)
awk -v t="$((t1 - t0))" -v hz="$hz" -v w="$((w1 - w0))" -v n="$i" -v rss="$rss" -v hwm="$hwm" -v f="$failed" \
  -v m="$(chunk_count mic)" -v l="$(chunk_count loopback)" 'BEGIN {
  share = 100 * (t / hz) / (w / 1e6)
  printf "vemora-cmd, 2 captures + virtual microphone, %.0f s: CPU %.2f %% of one core (target <= 3 %%: %s)\n", w / 1e6, share, share <= 3 ? "met" : "MISSED"
  printf "  memory: %.1f MiB resident, %.1f MiB peak; %d writes (%d refused), %d mic and %d loopback chunks\n", rss / 1024, hwm / 1024, n, f, m, l
}'

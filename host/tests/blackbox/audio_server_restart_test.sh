#!/usr/bin/env bash
# A capture survives its sound server going away: killing PulseAudio gives a "capture reset"
# line, and once a server is back the chunks resume without a new start.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
start_pulse
play_tone vemora_test_sink 0.5
start_runner

send 'start_audio_capture {"mode":"mic"}'
send 'start_audio_capture {"mode":"loopback"}'
wait_reply 2
wait_chunks mic 20
wait_chunks loopback 20

pulseaudio --kill
wait_until "! pactl info" 10 || fail "PulseAudio did not stop"
for key in mic loopback; do
  wait_until "grep -q '^\[WASAPI\] capture reset ($key): .* — re-initializing$' '$WORK/err'" 10 \
    || fail "no reset line for $key: $(cat "$WORK/err")"
done
sleep 1  # a few attempts meet no server at all

start_pulse
play_tone vemora_test_sink 0.5
for key in mic loopback; do
  before=$(chunk_count $key)
  wait_chunks $key $((before + 20)) 20
done
check_chunk mic "$(chunk_count mic)" 1 3840 0.354
check_chunk loopback "$(chunk_count loopback)" 2 7680 0.354
grep -q "fatal\|giving up" "$WORK/err" && fail "the capture ended: $(cat "$WORK/err")"
cat "$WORK/err"
send 'stop_audio_capture {}'
wait_reply 3
pass "capture survives a server restart"

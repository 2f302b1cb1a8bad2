#!/usr/bin/env bash
# A capture survives losing its device or its sound server: a chosen source that vanishes, or
# PulseAudio killed, gives a "capture reset" line, and the chunks resume without a new start
# (from the default source, or once a server is back).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
start_pulse
play_tone vemora_test_sink 0.5
start_runner

pactl load-module module-remap-source source_name=usb_mic master=vemora_test_sink.monitor >"$WORK/usb_module"
send 'start_audio_capture {"mode":"mic","deviceId":"usb_mic","source":"usb"}'
wait_reply 1
wait_chunks usb 20
pactl unload-module "$(cat "$WORK/usb_module")"
wait_until "grep -q '^\[WASAPI\] capture reset (usb): .*0x88890004.* — re-initializing$' '$WORK/err'" 10 \
  || fail "no reset line after the device went: $(cat "$WORK/err")"
wait_until "grep -q '^\[WASAPI\] mic device id gone (.*usb_mic.*) — falling back to default input$' '$WORK/err'" 10 \
  || fail "no fallback after the device went: $(cat "$WORK/err")"
before=$(chunk_count usb)
wait_chunks usb $((before + 20))
send 'stop_audio_capture {"source":"usb"}'
wait_reply 2

send 'start_audio_capture {"mode":"mic"}'
send 'start_audio_capture {"mode":"loopback"}'
wait_reply 4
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
check_chunk mic 1 3840 0.354
check_chunk loopback 2 7680 0.354
grep -q "fatal\|giving up" "$WORK/err" && fail "the capture ended: $(cat "$WORK/err")"
grep -q '^{"event":"audio-capture-ended"' "$WORK/out" && fail "a surviving capture told of its end: $(grep capture-ended "$WORK/out")"
cat "$WORK/err"
send 'stop_audio_capture {}'
wait_reply 5
pass "capture survives a server restart"

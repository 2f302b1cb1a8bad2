#!/usr/bin/env bash
# runs on: pulseaudio pipewire
# Native capture against a private sound server: device list, microphone and computer-sound
# chunks with the played tone's level, the fallback for a stale device, and no chunk after a stop.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
start_audio_server

# Another program plays a steady tone (amplitude 0.5, RMS 0.354) into the test sink.
play_tone vemora_test_sink 0.5
start_runner

send 'list_audio_devices'
wait_reply 1
devices=$(reply 1)
echo "$devices"
[ "$(echo "$devices" | grep -o '"device_type":"[a-z]*"' | tr '\n' ' ')" = '"device_type":"capture" "device_type":"render" ' ] \
  || fail "captures first, then renders: $devices"
[ "$(echo "$devices" | grep -o '"is_default":true' | wc -l)" -eq 1 ] || fail "one default"
echo "$devices" | grep -q '{[^}]*"id":"vemora_test_mic"[^}]*"is_default":true' || fail "the default source is default"
echo "$devices" | grep -q '"id":"vemora_test_sink"' || fail "the sink is listed"
echo "$devices" | grep -q 'monitor' && fail "monitors are no capture endpoints"
# Each device's keys arrive in their fixed order: id, name, device_type, is_default.
entries=$(echo "$devices" | grep -o '{[^{}]*}')
[ "$(echo "$entries" | grep -cv '^{"id":"[^"]*","name":"[^"]*","device_type":"[a-z]*","is_default":[a-z]*}$')" -eq 0 ] \
  || fail "device key order: $entries"

# A sink's id in microphone mode records what the sink plays, folded to mono (pipewire-pulse
# answers the look-up of a source by the sink's name with its monitor).
send 'start_audio_capture {"mode":"mic","deviceId":"vemora_test_sink"}'
wait_reply 2
[ "$(reply 2)" = '{"ok":true,"value":null}' ] || fail "start mic: $(reply 2)"
wait_chunks mic 30
check_chunk mic 1 3840 0.354
grep -q "capture reset (mic)" "$WORK/err" && fail "the sink's monitor was not opened: $(cat "$WORK/err")"
chunk_lines mic | head -1 | grep -q '^{"event":"audio-chunk","payload":{"samples_b64":"[^"]*","sample_rate":48000,"channels":1,"source":"mic"}}$' \
  || fail "chunk key order: $(chunk_lines mic | head -1 | cut -c1-80)"

# Computer sound runs beside it under its own key, in stereo.
send 'start_audio_capture {"mode":"loopback"}'
wait_reply 3
wait_chunks loopback 30
check_chunk loopback 2 7680 0.354
grep -q "^\[WASAPI\] Process loopback excluding pid=\([0-9]*\) (vemora=\1)$" "$WORK/err" || fail "exclusion line: $(cat "$WORK/err")"

# Stopping one key leaves the other running; nothing of it follows the reply.
send 'stop_audio_capture {"source":"mic"}'
wait_reply 4
stop_line=$(reply_line 4)
before=$(chunk_count loopback)
wait_until "[ \$(chunk_count loopback) -ge $((before + 10)) ]" 10 || fail "loopback goes on"
[ "$(last_chunk_line mic)" -lt "$stop_line" ] || fail "a mic chunk followed the stop reply"

# A stale id falls back to the default source, with its log line.
send 'start_audio_capture {"mode":"mic","deviceId":"gone-device","source":"desk"}'
wait_reply 5
wait_chunks desk 10
grep -q "^\[WASAPI\] mic device id gone (.*gone-device.*) — falling back to default input$" "$WORK/err" \
  || fail "fallback line: $(cat "$WORK/err")"

send 'stop_audio_capture {}'
wait_reply 6
[ "$(reply 6)" = '{"ok":true,"value":null}' ] || fail "stop all"
stop_line=$(reply_line 6)
sleep 0.5
for key in loopback desk; do
  [ "$(last_chunk_line "$key")" -lt "$stop_line" ] || fail "a $key chunk followed the stop reply"
done
grep -q "fatal\|giving up" "$WORK/err" && fail "unexpected failure: $(cat "$WORK/err")"
pass "audio capture"

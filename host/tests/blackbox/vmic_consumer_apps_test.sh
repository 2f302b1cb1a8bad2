#!/usr/bin/env bash
# runs on: pulseaudio pipewire
# The microphone-consumer scan on a real sound server: programs recording from the virtual
# source are named, those of our own process tree never are; on PipeWire also a native recorder,
# whose stream carries no process id.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"

start_audio_server
export VEMORA_VMIC_RING="/vemora_vmic_test_$$"
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until 'printf "virtual_mic_consumer_pos\n" | "$BUILD/vemora-cmd" | grep -q "\"value\":0"' 10 \
  || fail "the stand-in did not come up: $(cat "$WORK/vmicd.log")"

# vemora-cmd runs in place of the subshell, so the recorder the subshell started is its child.
cp "$(command -v pacat)" "$WORK/ownrec"
mkfifo "$WORK/in"
( "$WORK/ownrec" -r -d vemora_vmic --latency-msec=20 >/dev/null 2>&1 & exec "$BUILD/vemora-cmd" ) <"$WORK/in" >"$WORK/out" &
runner=$!
track_pid $runner
exec 3>"$WORK/in"

parec -d vemora_vmic --latency-msec=20 >/dev/null &
outside_vmic=$!
track_pid $outside_vmic
parec -d vemora_test_mic --latency-msec=20 >/dev/null &
track_pid $!
recorders() { pactl list source-outputs | grep -c 'application.process.binary = "\(pacat\|ownrec\)"'; }
wait_until '[ "$(recorders)" -eq 3 ]' 10 || fail "the recorders did not start"
own=$(pgrep -f "^$WORK/ownrec") || fail "no own recorder"
[ "$(awk '{print $4}' "/proc/$own/stat")" = "$runner" ] || fail "the own recorder is not the runner's child"

# One call at a time: its reply is the next line.
ask() {
  local before
  before=$(wc -l <"$WORK/out")
  echo "$1" >&3
  wait_until '[ "$(wc -l <"$WORK/out")" -gt '"$before"' ]' 10 || fail "no reply to $1"
  sed -n "$((before + 1))p" "$WORK/out" | without_ids
}

expected='{"ok":true,"value":[{"appId":"pacat","appName":"pacat","deviceId":"vemora_test_mic","deviceName":"TestMic","isVemoraVirtualMic":false},{"appId":"pacat","appName":"pacat","deviceId":"vemora_vmic","deviceName":"Vemora Virtual Microphone","isVemoraVirtualMic":true}]}'
got=$(ask active_microphone_consumers)
[ "$got" = "$expected" ] || fail "active_microphone_consumers: $got"
got=$(ask virtual_mic_consumer_apps)
[ "$got" = '{"ok":true,"value":["pacat"]}' ] || fail "virtual_mic_consumer_apps: $got"
pass "the outside recorders are listed, ours is not"

kill $outside_vmic
wait $outside_vmic 2>/dev/null || true
wait_until '[ "$(recorders)" -eq 2 ]' 10 || fail "the outside recorder did not end"
got=$(ask virtual_mic_consumer_apps)
[ "$got" = '{"ok":true,"value":[]}' ] || fail "virtual_mic_consumer_apps with only our own recorder: $got"
pass "our own recorder on the virtual source is not a consumer"

if on_pipewire; then
  # pw-record is pw-cat under another name; the scan names the executable.
  pw-record --target vemora_vmic "$WORK/native.wav" 2>/dev/null &
  native=$!
  track_pid $native
  wait_until '[ "$(ask virtual_mic_consumer_apps)" = '"'"'{"ok":true,"value":["pw-cat"]}'"'"' ]' 10 \
    || fail "the native recorder is not listed: $(ask active_microphone_consumers)"
  kill $native
  pass "a native PipeWire recorder is named by its client's process"
fi

stop_audio_server
got=$(ask active_microphone_consumers)
echo "$got" | grep -q '^{"ok":false,"error":"PulseAudio: ' || fail "scan without a server: $got"
pass "a scan without a server answers the audio system's failure"
exec 3>&-

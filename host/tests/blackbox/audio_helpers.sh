# Helpers of the audio black-box tests (sourced after lib.sh): the private sound server, a
# long-running vemora-cmd fed through a pipe, and readers of its replies and audio-chunk events.

# Starts the sound server the test runs on: PulseAudio, or PipeWire with pipewire-pulse when
# VEMORA_AUDIO_SERVER is "pipewire" (Debian 12's desktop default). Both offer the same test
# sink and microphone (see start_pulse).
start_audio_server() {
  if [ "${VEMORA_AUDIO_SERVER:-pulseaudio}" = pipewire ]; then start_pipewire; else start_pulse; fi
}
on_pipewire() { [ "${VEMORA_AUDIO_SERVER:-pulseaudio}" = pipewire ]; }

# PipeWire, WirePlumber and pipewire-pulse in a private runtime folder, with a private session
# bus (WirePlumber will not run without one): the test's own when it has one already (the
# keyring's), else one of their own.
start_pipewire() {
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
  export HOME=${TEST_HOME:-$WORK/home}; mkdir -p "$HOME"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_STATE_HOME="$HOME/.local/state"
  unset PULSE_SERVER PULSE_RUNTIME_PATH
  if [[ "${DBUS_SESSION_BUS_ADDRESS:-}" != "unix:path=$WORK/"* ]]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$WORK/pw-dbus.log" 2>&1 &
    track_pid $!
    wait_until "[ -S '$XDG_RUNTIME_DIR/bus' ]" 10 || fail "the session bus did not start"
  fi
  pipewire >"$WORK/pipewire.log" 2>&1 &
  track_pid $!
  wait_until "[ -S '$XDG_RUNTIME_DIR/pipewire-0' ]" 10 || fail "PipeWire did not start: $(cat "$WORK/pipewire.log")"
  wireplumber >"$WORK/wireplumber.log" 2>&1 &
  track_pid $!
  # The folder of its socket, made before: pactl polling for the server would otherwise make it
  # at the same moment as pipewire-pulse, which then gives up ("mkdir() ... failed: File exists").
  mkdir -p -m 700 "$XDG_RUNTIME_DIR/pulse"
  pipewire-pulse >"$WORK/pipewire-pulse.log" 2>&1 &
  PIPEWIRE_PULSE_PID=$!
  track_pid $PIPEWIRE_PULSE_PID
  wait_until "pactl info" 10 || fail "pipewire-pulse does not answer: $(cat "$WORK/pipewire-pulse.log")"
  add_pipewire_test_devices
}

# The test sink and microphone on pipewire-pulse (whose modules end with it), unless they are there.
add_pipewire_test_devices() {
  pactl list short sinks | grep -qw vemora_test_sink ||
    pactl load-module module-null-sink sink_name=vemora_test_sink sink_properties=device.description=TestSink >/dev/null
  pactl list short sources | grep -qw vemora_test_mic ||
    pactl load-module module-remap-source source_name=vemora_test_mic master=vemora_test_sink.monitor \
      source_properties=device.description=TestMic >/dev/null
  wait_until "pactl set-default-source vemora_test_mic && pactl set-default-sink vemora_test_sink" 10 \
    || fail "no test devices on PipeWire"
  wait_until "pactl info | grep -q 'Default Source: vemora_test_mic'" 10 || fail "the test microphone is not the default"
}

# Ends the sound server while the test goes on.
stop_audio_server() {
  if on_pipewire; then
    kill "$PIPEWIRE_PULSE_PID"
  else
    pulseaudio --kill
  fi
  wait_until '! pactl info' 10 || fail "the sound server did not end"
}

# Brings the sound server that stop_audio_server ended back, with the test devices.
restart_audio_server() {
  if on_pipewire; then
    pipewire-pulse >>"$WORK/pipewire-pulse.log" 2>&1 &
    PIPEWIRE_PULSE_PID=$!
    track_pid $PIPEWIRE_PULSE_PID
    wait_until "pactl info" 10 || fail "pipewire-pulse does not answer again: $(tail -5 "$WORK/pipewire-pulse.log")"
    add_pipewire_test_devices
  else
    start_pulse
  fi
}

# Plays a stereo 440 Hz sine of amplitude $2 into sink $1 from a separate process.
play_tone() {
  sox -n -t raw -r 48000 -c 2 -e floating-point -b 32 -L "$WORK/tone-$1.raw" synth 120 sine 440 vol "$2"
  pacat --latency-msec=20 --format=float32le --rate=48000 --channels=2 -d "$1" "$WORK/tone-$1.raw" &
  track_pid $!
}

start_runner() {
  mkfifo "$WORK/in"
  "$BUILD/vemora-cmd" <"$WORK/in" >"$WORK/out" 2>"$WORK/err" &
  track_pid $!
  exec 3>"$WORK/in"
}
send() { echo "$1" >&3; }
# Replies are found by the number of the call they answer; `reply` shows one without its id.
wait_reply() { wait_until "grep -q '^{\"id\":$1,' '$WORK/out'" "${2:-15}" || fail "no reply $1; err: $(cat "$WORK/err")"; }
reply() { grep "^{\"id\":$1," "$WORK/out" | sed -E 's/^\{"id":[0-9]+,/{/'; }
reply_line() { grep -n "^{\"id\":$1," "$WORK/out" | cut -d: -f1; }

chunk_lines() { grep '^{"event":"audio-chunk"' "$WORK/out" | grep "\"source\":\"$1\"" || true; }
chunk_count() { chunk_lines "$1" | wc -l; }
wait_chunks() { wait_until "[ \$(chunk_count $1) -ge $2 ]" "${3:-20}" || fail "fewer than $2 $1 chunks; err: $(cat "$WORK/err")"; }
last_chunk_line() {
  local n
  n=$(grep -n '^{"event":"audio-chunk"' "$WORK/out" | grep "\"source\":\"$1\"" | tail -1 | cut -d: -f1)
  echo "${n:-0}"
}
field() { sed -E "s/.*\"$1\":(\"[^\"]*\"|[0-9]+).*/\1/" | tr -d '"'; }

# The shape and RMS of chunk $2 of source $1: "channels bytes rms".
chunk_shape() {
  local line channels b64
  line=$(chunk_lines "$1" | sed -n "${2}p")
  [ "$(echo "$line" | field sample_rate)" = 48000 ] || fail "$1 sample rate: $line"
  channels=$(echo "$line" | field channels)
  b64=$(echo "$line" | field samples_b64)
  echo "$channels $(echo "$b64" | base64 -d | wc -c) $(echo "$b64" | base64 -d \
    | sox -t raw -r 48000 -c "$channels" -e floating-point -b 32 -L - -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')"
}

# Waits (bounded) until the newest chunk of source $1 has the played tone's level, RMS within
# 15% of $4 (a sound server may start with a moment of silence); every chunk looked at must
# have $2 channels and $3 bytes.
check_chunk() {
  local i channels bytes rms
  for ((i = 0; i < 50; i++)); do
    read -r channels bytes rms <<<"$(chunk_shape "$1" "$(chunk_count "$1")")"
    [ "$channels" = "$2" ] || fail "$1 channels $channels, not $2"
    [ "$bytes" = "$3" ] || fail "$1 chunk of $bytes bytes, not $3"
    if awk -v r="$rms" -v e="$4" 'BEGIN { exit !(r > e * 0.85 && r < e * 1.15) }'; then
      echo "$1 chunk: $channels channel(s), $bytes bytes, RMS $rms"
      return 0
    fi
    sleep 0.2
  done
  fail "$1 chunks stay at RMS $rms, not about $4"
}

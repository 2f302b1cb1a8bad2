# `scripts/start --local` for the black-box tests, after lib.sh: a private home, keyring, sound
# server and display, the start as a terminal makes it, and what of it is left running.
TOP=$(cd "$TESTS/../.." && pwd)
[ -x "$TOP/build/against-standins/vemora" ] || fail "no program built against the stand-ins (scripts/build --standins)"
ENV_FILE=$TOP/web/e2e/standins/program.env
address() { sed -n "s/^$1=//p" "$ENV_FILE"; }
MEDIA=$(address NEXT_PUBLIC_WRTC_DEFAULT_URL) REST=$(address NEXT_PUBLIC_ORVEL_API_BASE_URL)

# The desktop of the local mode's user: home, keyring, sound server (with VoiceMic, a microphone
# that hears a sink of its own: the program plays the interpreter voice on the speakers too, and
# a microphone that heard it would send it back again and again) and display.
start_local_desktop() {
  export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
  start_keyring
  start_audio_server
  pactl load-module module-null-sink sink_name=vemora_voice_sink >/dev/null
  pactl load-module module-remap-source source_name=vemora_voice_mic master=vemora_voice_sink.monitor \
    source_properties=device.description=VoiceMic >/dev/null
  pactl set-default-source vemora_voice_mic
  start_xvfb
  # Every process of this run carries this ring's name, so that those left behind can be found.
  export VEMORA_VMIC_RING="/vemora_vmic_local_$$"
}

# The processes of the local mode still running (QtWebEngineProc: the kernel keeps 15 characters
# of a name).
left_behind() { for name in node vemora vemora-vmicd QtWebEngineProc; do pids_with_env "$name" "VEMORA_VMIC_RING=$VEMORA_VMIC_RING"; done; }
# The start's script and what it left, with their states: where a stop that never ended waits.
processes_left() {
  ps -o pid=,ppid=,stat=,wchan:24=,args= -p "$(echo "$START_PID" $(left_behind) $(pgrep -P "$START_PID") | tr ' ' ,)" | cut -c1-160
  echo "threads of the start's children:"
  ps -eLo pid=,tid=,ppid=,stat=,wchan:24=,comm= | awk -v p="$START_PID" '$3 == p' | head -40
}

# Started as a terminal would: a process group of its own, to which Ctrl-C goes.
start_local() {
  # (Started in the background, it would ignore SIGINT, as a shell gives it to background jobs.)
  VEMORA_START_SKIP_SETUP=1 setsid env --default-signal=INT "$TOP/scripts/start" --local >"$WORK/start.log" 2>&1 &
  START_PID=$!
  track_pid $START_PID
}
# The start's own child named $1 (vemora, vemora-vmicd, node).
child_of_start() { pgrep -x -P "$START_PID" "$1"; }

# Ctrl-C: SIGINT to the start's process group; the start ends and leaves nothing running.
ctrl_c_ends_all() {
  kill -INT -- "-$START_PID"
  start_ends_leaving_nothing
}
start_ends_leaving_nothing() {
  wait_until "! kill -0 $START_PID" 30 || fail "the start did not end after Ctrl-C: $(tail -5 "$WORK/start.log"); left: $(processes_left)"
  wait_until '[ -z "$(left_behind)" ]' 10 || fail "left running after Ctrl-C: $(left_behind | xargs -r ps -o pid,comm -p)"
}

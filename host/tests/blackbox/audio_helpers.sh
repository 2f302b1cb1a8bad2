# Helpers of the audio black-box tests (sourced after lib.sh): a long-running vemora-cmd fed
# through a pipe, and readers of its replies and audio-chunk events.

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
replies() { grep -c '^{"ok"' "$WORK/out" || true; }
wait_reply() { wait_until "[ \$(replies) -ge $1 ]" "${2:-15}" || fail "no reply $1; err: $(cat "$WORK/err")"; }
reply() { grep '^{"ok"' "$WORK/out" | sed -n "${1}p"; }
reply_line() { grep -n '^{"ok"' "$WORK/out" | sed -n "${1}p" | cut -d: -f1; }

chunk_lines() { grep '^{"event":"audio-chunk"' "$WORK/out" | grep "\"source\":\"$1\"" || true; }
chunk_count() { chunk_lines "$1" | wc -l; }
wait_chunks() { wait_until "[ \$(chunk_count $1) -ge $2 ]" "${3:-20}" || fail "fewer than $2 $1 chunks; err: $(cat "$WORK/err")"; }
last_chunk_line() {
  local n
  n=$(grep -n '^{"event":"audio-chunk"' "$WORK/out" | grep "\"source\":\"$1\"" | tail -1 | cut -d: -f1)
  echo "${n:-0}"
}
field() { sed -E "s/.*\"$1\":(\"[^\"]*\"|[0-9]+).*/\1/" | tr -d '"'; }

# Checks chunk $2 of source $1: channels $3, $4 decoded bytes and an RMS within 15% of $5.
check_chunk() {
  local line channels b64 bytes rms
  line=$(chunk_lines "$1" | sed -n "${2}p")
  channels=$(echo "$line" | field channels)
  [ "$(echo "$line" | field sample_rate)" = 48000 ] || fail "$1 sample rate: $line"
  [ "$channels" = "$3" ] || fail "$1 channels $channels, not $3"
  b64=$(echo "$line" | field samples_b64)
  bytes=$(echo "$b64" | base64 -d | wc -c)
  [ "$bytes" = "$4" ] || fail "$1 chunk of $bytes bytes, not $4"
  rms=$(echo "$b64" | base64 -d | sox -t raw -r 48000 -c "$channels" -e floating-point -b 32 -L - -n stat 2>&1 \
    | awk '/RMS +amplitude/ {print $3}')
  awk -v r="$rms" -v e="$5" 'BEGIN { exit !(r > e * 0.85 && r < e * 1.15) }' || fail "$1 RMS $rms, not about $5"
  echo "$1 chunk: $channels channel(s), $bytes bytes, RMS $rms"
}

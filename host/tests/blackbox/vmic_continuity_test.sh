#!/usr/bin/env bash
# runs on: pulseaudio pipewire
# needs: a quiet machine
# A meeting hears the interpreter without gaps: a continuous tone written through vemora-cmd at
# the page's real timing (writes late by up to 22 ms) and recorded from the virtual microphone
# has no silence over 5 ms inside it, every written sample exactly once, and no more samples
# than the time the recorder ran.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
# A sound server too busy to answer fails the call instead of holding the test.
pactl() { timeout 15 pactl "$@"; }

start_audio_server
export VEMORA_VMIC_RING="/vemora_vmic_continuity_$$"
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until 'pactl list short sources | grep -q vemora_vmic' 10 || fail "the stand-in did not come up: $(cat "$WORK/vmicd.log")"

# What the recorder got, against what was written: nothing on success, else what is wrong.
check_recording() {
  python3 - "$WORK/rec.raw" "$WORK/writer.json" "$1" <<'EOF'
import array, json, sys
samples = array.array("f", open(sys.argv[1], "rb").read())
written = json.load(open(sys.argv[2]))["samples"]
recorded_s = int(sys.argv[3]) / 1e6
loud = [i for i, v in enumerate(samples) if abs(v) > 0.25]
if not loud:
    sys.exit("no tone in the recording")
first, last = loud[0], loud[-1]
gaps, run, longest = [], 0, 0
for i, v in enumerate(samples[first:last]):
    if abs(v) < 0.02:
        run += 1
        continue
    if run > 240:
        gaps.append(f"{run} at {(i - run) / 48000:.3f} s")
    longest = max(longest, run)
    run = 0
span = last - first + 1
print(f"tone of {span} samples (written {written}), {len(gaps)} gaps over 5 ms {gaps}, longest quiet run {longest} samples;"
      f" {len(samples)} samples recorded in {recorded_s:.2f} s")
bad = []
if gaps:
    bad.append(f"{len(gaps)} gaps over 5 ms (longest {longest / 48:.1f} ms)")
# The tone's first and last half waves may fall below the threshold at their edges.
if abs(span - written) > 48:
    bad.append(f"the tone spans {span} samples, not the {written} written")
if len(samples) > recorded_s * 48000 + 0.15 * 48000:
    bad.append(f"{len(samples)} samples in {recorded_s:.2f} s: faster than real time")
if bad:
    sys.exit("; ".join(bad))
EOF
}

# The ring's lead covers a write up to 30 ms later than the one that set it, and PipeWire's fill
# of the pipe a stand-in held back by 27 ms. A run in which the busy machine delayed a call
# further than the page does, or held the stand-in back (it says so in its log), proves nothing
# and is repeated.
for attempt in 1 2 3; do
  # Taken before parec starts: the time it recorded can only be overstated, never the rate.
  recording_from=${EPOCHREALTIME/./}
  parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/rec.raw" &
  parec=$!
  track_pid $parec
  wait_until 'pactl list source-outputs | grep -q parec' 10 || fail "parec does not record"
  held_before=$(grep -c "held back" "$WORK/vmicd.log" || true)
  stops=$(grep -c "nobody records" "$WORK/vmicd.log" || true)
  python3 "$TESTS/blackbox/page_writer.py" --runner "$BUILD/vemora-cmd" --ring "$VEMORA_VMIC_RING" --seconds 15 \
    --seed $attempt >"$WORK/writer.json" || fail "the writer failed"
  kill $parec; wait $parec 2>/dev/null || true
  recorded_us=$((${EPOCHREALTIME/./} - recording_from))
  # The stand-in tells what held it back by the time it sees the recorder go.
  wait_until '[ "$(grep -c "nobody records" "$WORK/vmicd.log")" -gt "$stops" ]' 15 \
    || fail "the stand-in did not see parec end: $(tail -3 "$WORK/vmicd.log")"
  echo "attempt $attempt: $(cat "$WORK/writer.json")"
  grep -q '"all_ok": true' "$WORK/writer.json" || fail "a call failed: $(cat "$WORK/writer.json")"
  if check_recording "$recorded_us"; then
    pass "the tone comes through whole, without gaps, in real time"
    exit 0
  fi
  held_after=$(grep -c "held back" "$WORK/vmicd.log" || true)
  [ "$held_after" -gt "$held_before" ] && continue
  python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["latest_after_first_ms"] <= 28)' \
    "$WORK/writer.json" || fail "the tone was broken although the stand-in and the calls kept to the page's timing"
done
fail "the machine delayed the calls beyond the page's timing in every attempt"

#!/usr/bin/env bash
# runs on: pulseaudio pipewire
# needs: a quiet machine
# A meeting hears the interpreter without gaps: a continuous signal written through vemora-cmd at
# the page's real timing (writes late by up to 22 ms) and recorded from the virtual microphone
# arrives unchanged, no faster than real time, in order, every sample once, with no hole that the
# machine's own timing does not explain. A busy machine delays calls and holds the ring's reader
# back, and the ring then drops, pads or (pulled back while read) repeats by design; the writer
# measures both per block, so a hole counts only where neither happened (the figures are
# scripts/bench's). A recorder the machine starves drops samples of its own: a second recorder
# of the same source is the baseline, and a hole counts only where it has the hole too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
# A sound server too busy to answer fails the call instead of holding the test.
pactl() { timeout 15 pactl "$@"; }

start_audio_server
export VEMORA_VMIC_RING="/vemora_vmic_continuity_$$"
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until 'pactl list short sources | grep -q vemora_vmic' 10 || fail "the stand-in did not come up: $(cat "$WORK/vmicd.log")"

# What the recorder got (the first recording), against what was written and what the second
# recorder got: nothing on success, else what is wrong.
check_recording() {
  python3 - "$WORK/rec.raw" "$WORK/rec2.raw" "$WORK/writer.json" "$1" <<'EOF'
import array, json, sys
writer = json.load(open(sys.argv[3]))
recorded_s = int(sys.argv[4]) / 1e6
delay, behind, block = writer["delay_ms"], writer["reader_behind_ms"], writer["block"]
# The ring's lead (30 ms) covers the page's own lateness (up to 22 ms) and 8 ms more: a block that
# landed later than that, or a reader that fell as far behind, is the machine's doing.
COVERED_MS = 8
# A loss is made by the write that came after it (the one that found the reader too far behind and
# started again ahead of it): the blocks from the first sample missing to the next that came.
def machine_disturbed(previous, n):
    first, last = min(n, previous + 1) // block, max(n, previous + 1) // block
    near = range(max(0, first - 3), min(len(delay), last + 2))
    return any(delay[j] > COVERED_MS or behind[j] > COVERED_MS for j in near)

def read(path):
    """The written sample numbers in order, each hole as (previous, next, silent samples), and
    what is wrong with the recording."""
    samples = array.array("f", open(path, "rb").read())
    numbers, holes, previous, silent = [], [], None, 0
    for v in samples:
        if abs(v) < 0.02:
            silent += 1
            continue
        n = round((v - 0.25) * 2**22)
        # Written values are exact in 32-bit float, so exact as read back.
        if 0.25 + n / 2**22 != v or not 0 <= n < writer["samples"]:
            return len(samples), numbers, holes, f"a sample {v!r} that was never written"
        if previous is not None and (n != previous + 1 or silent):
            holes.append((previous, n, silent))
        numbers.append(n)
        previous, silent = n, 0
    return len(samples), numbers, holes, None

recorded, numbers, holes, wrong = read(sys.argv[1])
_, baseline_numbers, baseline_holes, baseline_wrong = read(sys.argv[2])
bad = [w for w in (wrong, baseline_wrong) if w]
baseline_got = set(baseline_numbers)
baseline_silent_after = {p: silent for p, n, silent in baseline_holes if n == p + 1}
def recorder_own(previous, n, silent):
    # The second recorder got samples that the first lost, or went on without the first's silence.
    if n > previous + 1:
        return any(k in baseline_got for k in range(previous + 1, n))
    return n == previous + 1 and previous + 1 in baseline_got and previous not in baseline_silent_after
unexplained = []
for previous, n, silent in holes:
    if machine_disturbed(previous, n) or recorder_own(previous, n, silent):
        continue
    # A pull-back (the reader held back, the writer too far ahead) rewrites slots the reader may be
    # reading at that moment, so it can also bring older samples back.
    what = f"{n - previous - 1} lost" if n > previous else f"sample {n} after {previous}"
    unexplained.append(f"{what} and {silent} silent at {previous / 48000:.3f} s")
if not numbers or not baseline_numbers:
    sys.exit("no signal in a recording")
print(f"{len(numbers)} of {writer['samples']} samples arrived, {len(holes)} holes ({len(unexplained)} neither the"
      f" machine's timing nor the second recorder explains; it had {len(baseline_holes)});"
      f" calls p99 {writer['interval_p99_ms']:.0f} ms apart; {recorded} samples recorded in {recorded_s:.2f} s")
if unexplained:
    bad.append(f"holes while the calls and the reader kept to the page's timing: {unexplained[:5]}")
if recorded > recorded_s * 48000 + 0.15 * 48000:
    bad.append(f"{recorded} samples in {recorded_s:.2f} s: faster than real time")
if bad:
    sys.exit("; ".join(bad))
EOF
}

# Taken before parec starts: the time it recorded can only be overstated, never the rate.
recording_from=${EPOCHREALTIME/./}
parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/rec.raw" &
parec=$!
track_pid $parec
parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/rec2.raw" &
parec2=$!
track_pid $parec2
wait_until '[ "$(pactl list short source-outputs | wc -l)" -ge 2 ]' 10 || fail "parec does not record"
python3 "$TESTS/blackbox/page_writer.py" --runner "$BUILD/vemora-cmd" --ring "$VEMORA_VMIC_RING" --seconds 15 \
  >"$WORK/writer.json" || fail "the writer failed"
kill $parec $parec2; wait $parec $parec2 2>/dev/null || true
recorded_us=$((${EPOCHREALTIME/./} - recording_from))
grep -q '"all_ok": true' "$WORK/writer.json" || fail "a call failed"
check_recording "$recorded_us" || fail "the recording of the virtual microphone is wrong (above)"
pass "the signal comes through in order, unchanged, in real time, without a hole of its own"

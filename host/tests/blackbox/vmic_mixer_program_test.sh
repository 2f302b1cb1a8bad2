#!/usr/bin/env bash
# needs: gui
# needs: a quiet machine
# The microphone reaches the virtual microphone through the real program: a quiet tone played
# into the capture device goes native capture → the page's relay → mixer → virtual_mic_write →
# ring, and parec recording the virtual microphone hears it at its levelled amplitude. The
# shipped export has no page that runs this path yet, so the test bundles the page's own audio
# modules (web/e2e/program) and evaluates them in the program's page through DevTools; the
# worklets come from the program's embedded assets.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
WEB=${VEMORA_WEB:-$(cd "$TESTS/../../web" && pwd)}

(cd "$WEB" && node e2e/program/bundle.mjs "$WORK/audio-path.js") || fail "the page's audio modules do not bundle"

start_xvfb
start_pulse
export VEMORA_VMIC_RING="/vemora_vmic_program_$$"
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until 'pactl list short sources | grep -q vemora_vmic' 10 || fail "the stand-in did not come up: $(cat "$WORK/vmicd.log")"

# The page's console lines (info level and up) go to the program's standard error.
export QT_LOGGING_RULES="js.info=true"
start_program
wait_for_page || fail "the page did not load"
[ "$(page_eval "@$WORK/audio-path.js")" = '{"value":null}' ] || fail "the audio modules did not load in the page"

parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/rec.raw" &
parec=$!
track_pid $parec

up=$(page_eval '(async () => {
    const a = window.__vemoraAudioPath;
    const relay = await a.createNativeCaptureStream("mic");
    await a.startAudioCapture("mic");
    return a.startVirtualMicMixer(relay.stream, { skipInstallCheck: true });
  })()')
[ "$up" = '{"value":true}' ] || fail "the mixer did not come up: $up; $(grep VirtualMic "$WORK/vemora.log")"
grep -q '\[VirtualMic\] mixer ready' "$WORK/vemora.log" || fail "no ready line: $(cat "$WORK/vemora.log")"
pass "relay and mixer up in the program"

# Silence first, so that both level controls start from a floor at rest; then a tone of
# amplitude 0.02 (RMS 0.0141, -37 dBFS).
sleep 3.5
play_tone vemora_test_sink 0.02

# The native level control lifts a quiet steady tone until the gate closes on it, at
# noiseCeiling × gateMargin (RMS 0.0355, -29 dBFS); the page's (least gain 0 dB) keeps that.
# The reference of level control gives RMS 0.0358 for this input. The level is judged once it
# has settled: the median level of the last two seconds' 10 ms frames within 5 % of the two
# before. A busy machine cuts holes into the path (the figures are scripts/bench's): silent
# frames do not count, and the page's level control takes a hole in what the relay plays for
# silence, in which its noise floor sinks and lets the gain rise higher (by up to 1.83 times seen
# on two cores beside stress-ng). Without a level control the tone stays at 0.0141; the page's
# lifting it on to its own target would bring 0.126: both stay outside 0.85 to 2.5 times 0.0358.
settled_level() {
  python3 - "$WORK/rec.raw" "$WORK/level" <<'PY'
import array, math, statistics, sys
data = open(sys.argv[1], "rb").read()
samples = array.array("f", data[: len(data) // 4 * 4])
frame, frames = 480, 200
if len(samples) < 2 * frame * frames:
    sys.exit(1)
def loud_frames(part):
    cut = [part[i:i + frame] for i in range(0, len(part), frame)]
    return [f for f in cut if math.sqrt(sum(v * v for v in f) / frame) > 0.001]
def level(part):
    loud = loud_frames(part)
    return statistics.median(math.sqrt(sum(v * v for v in f) / frame) for f in loud) if len(loud) >= frames // 2 else None
before, last = level(samples[-2 * frame * frames:-frame * frames]), level(samples[-frame * frames:])
if before is None or last is None or abs(last - before) > 0.05 * last:
    sys.exit(1)
# The frequency from the sign changes inside the frames of tone.
loud = loud_frames(samples[-frame * frames:])
changes = sum(sum(1 for a, b in zip(f, f[1:]) if (a < 0) != (b < 0)) for f in loud)
open(sys.argv[2], "w").write(f"{last:.6f} {changes / 2 / (len(loud) * (frame - 1) / 48000):.0f}\n")
PY
}
wait_until settled_level 18 || fail "the level on the virtual microphone did not settle within 90 s of the tone"
kill $parec; wait $parec 2>/dev/null || true
read -r rms freq <"$WORK/level"
echo "virtual microphone: RMS $rms, frequency $freq Hz (the played tone: RMS 0.0141, 440 Hz)"
awk -v r="$rms" 'BEGIN {exit !(r > 0.0358 * 0.85 && r < 0.0358 * 2.5)}' || fail "RMS $rms is not the levelled 0.0358"
awk -v f="$freq" 'BEGIN {exit !(f > 400 && f < 480)}' || fail "the recording is not the 440 Hz tone ($freq Hz)"
pass "parec hears the tone at its levelled amplitude"

#!/usr/bin/env bash
# needs: gui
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
sleep 6
kill $parec; wait $parec 2>/dev/null || true

# The last 2 s: the native level control lifts a quiet steady tone until the gate closes on it,
# at noiseCeiling × gateMargin (RMS 0.0355, -29 dBFS); the page's (least gain 0 dB) keeps that.
# The reference of level control gives RMS 0.0358 for this input.
last=$WORK/last.raw
tail -c $((96000 * 4)) "$WORK/rec.raw" >"$last"
read -r rms freq < <(sox -t raw -r 48000 -c 1 -e floating-point -b 32 -L "$last" -n stat 2>&1 \
  | awk '/RMS +amplitude/ {r = $3} /Rough +frequency/ {f = $3} END {print r, f}')
echo "virtual microphone: RMS $rms, rough frequency $freq Hz (the played tone: RMS 0.0141, 440 Hz)"
awk -v r="$rms" 'BEGIN {exit !(r > 0.0358 * 0.85 && r < 0.0358 * 1.15)}' || fail "RMS $rms is not the levelled 0.0358"
awk -v f="$freq" 'BEGIN {exit !(f > 400 && f < 480)}' || fail "the recording is not the 440 Hz tone ($freq Hz)"
pass "parec hears the tone at its levelled amplitude"

# One write per 40 ms chunk: about 50 in every 2 s once the first interval has passed.
counts=$(sed -n 's/.*\[VirtualMic\] writes\/2s=\([0-9]*\) total=[0-9]* ctx.state=running.*/\1/p' "$WORK/vemora.log")
echo "writes per 2 s: $(echo $counts)"
[ "$(echo "$counts" | wc -l)" -ge 4 ] || fail "too few diagnostics lines: $(grep VirtualMic "$WORK/vemora.log")"
echo "$counts" | tail -n +2 | awk '$1 < 40 || $1 > 60 {bad = 1} END {exit bad}' || fail "not about 50 writes per 2 s: $counts"
grep -q '\[VirtualMic\] worklet diag: micPeak=0\.0[2-9][0-9] ttsPeak=0\.000 ttsChannels=0' "$WORK/vemora.log" \
  || fail "no diagnostics of the tone: $(grep 'worklet diag' "$WORK/vemora.log")"
pass "about 50 writes per 2 s, diagnostics without voice"

down=$(page_eval '(async () => {
    const a = window.__vemoraAudioPath;
    await a.stopVirtualMicMixer();
    await a.stopAudioCapture();
    return a.isVirtualMicMixerUp();
  })()')
[ "$down" = '{"value":false}' ] || fail "the mixer did not stop: $down"
pass "the mixer stops"

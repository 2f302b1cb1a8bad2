#!/usr/bin/env bash
# needs: gui
# needs: standins
# needs: a quiet machine
# runs on: pulseaudio pipewire
# The microphone reaches a meeting program that records the virtual microphone before, during
# and after a recording. Two microphones play different tones (the default 440 Hz, the second
# 660 Hz). While idle the program feeds the selected microphone into the virtual microphone, and
# choosing the other one in the control bar switches what is heard; Start takes that microphone
# (one microphone capture, not a second) and the media-server stand-in hears it; muting sends
# silence while the session stays; after Stop the virtual microphone still hears the microphone.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
WEB=${VEMORA_WEB:-$(cd "$TESTS/../../web" && pwd)}

start_signed_in_services
MEDIA=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$WEB/e2e/standins/program.env")
start_audio_server
# The second microphone: a sink of its own and a source on its monitor.
pactl load-module module-null-sink sink_name=vemora_test_sink2 sink_properties=device.description=TestSink2 >/dev/null
pactl load-module module-remap-source source_name=vemora_test_mic2 master=vemora_test_sink2.monitor \
  source_properties=device.description=SecondMic >/dev/null
wait_until 'pactl list short sources | grep -q vemora_test_mic2' 10 || fail "no second microphone"

# A stereo sine of $2 Hz into sink $1, from a separate process.
play_sine() {
  sox -n -t raw -r 48000 -c 2 -e floating-point -b 32 -L "$WORK/sine-$2.raw" synth 300 sine "$2" vol 0.2
  pacat --latency-msec=20 --format=float32le --rate=48000 --channels=2 -d "$1" "$WORK/sine-$2.raw" &
  track_pid $!
}
play_sine vemora_test_sink 440
play_sine vemora_test_sink2 660

# A ring of this test's own: the PulseAudio and PipeWire runs may go at once.
export VEMORA_VMIC_RING="/vemora_vmic_idle_$$"
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until 'grep -q "ready: " "$WORK/vmicd.log"' 20 || fail "the virtual microphone's driver: $(cat "$WORK/vmicd.log")"

start_xvfb
export QT_LOGGING_RULES="js.info=true"
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
start_program
wait_for_page || fail "the page did not load"
sign_in_program idle-access idle-refresh /r
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on /r: $(tail -5 "$WORK/vemora.log")"
page_eval 'window.dispatchEvent(new CustomEvent("lc-vmic-installed-changed", { detail: { installed: true } })), true' >/dev/null

capture_threads() { cat /proc/"$PROGRAM_PID"/task/*/comm 2>/dev/null | grep '^capture-' | sort | tr '\n' ' '; }
# "rms frequency" of the last second of a 2.5 s recording of the virtual microphone.
vmic_heard() {
  timeout 2.5 parec -d vemora_vmic --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/vmic.raw" 2>/dev/null
  tail -c $((48000 * 4)) "$WORK/vmic.raw" >"$WORK/vmic-last.raw"
  sox -t raw -r 48000 -c 1 -e floating-point -b 32 -L "$WORK/vmic-last.raw" -n stat 2>&1 |
    awk '/RMS +amplitude/ {r = $3} /Rough +frequency/ {f = $3} END {print r, f}'
}
# Waits until the virtual microphone carries a tone near $1 Hz.
vmic_hears() {
  local got
  for ((i = 0; i < 8; i++)); do
    got=$(vmic_heard)
    awk -v g="$got" -v want="$1" 'BEGIN {split(g, a, " "); exit !(a[1] > 0.005 && a[2] > want * 0.9 && a[2] < want * 1.1)}' && return 0
  done
  echo "the virtual microphone: RMS and frequency $got" >&2
  return 1
}
# The microphone session's last second at the media-server stand-in: "rms frequency open-channels".
mic_peer_heard() {
  curl -sf "$MEDIA/__control/peers" | node -e '
    let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => {
      // The first session that opened: a busy machine may leave an earlier attempt unconnected.
      const mic = JSON.parse(s).filter((p) => p.openChannels.includes("subscribed")).sort((a, b) => a.number - b.number)[0];
      console.log(mic ? `${mic.heard.rms} ${mic.heard.frequencyHz} ${mic.openChannels.length}` : "none");
    });'
}
peer_hears() { awk -v g="$(mic_peer_heard)" -v want="$1" 'BEGIN {split(g, a, " "); exit !(a[1] > 0.005 && a[2] > want * 0.9 && a[2] < want * 1.1)}'; }
peer_silent() { awk -v g="$(mic_peer_heard)" 'BEGIN {split(g, a, " "); exit !(a[1] != "none" && a[1] < 0.001 && a[3] > 0)}'; }

wait_until 'grep -q "\[PassThrough\] original microphone is live while stopped" "$WORK/vemora.log"' 30 ||
  fail "no idle microphone: $(grep -E 'PassThrough|VirtualMic' "$WORK/vemora.log" | tail -5)"
[ "$(capture_threads)" = "capture-mic " ] || fail "capture threads while idle: '$(capture_threads)'"
vmic_hears 440 || fail "idle: the virtual microphone does not carry the default microphone"
pass "idle: a recorder of the virtual microphone hears the selected microphone"

# The other microphone, chosen in the control bar while idle: the host capture moves to it.
page_eval 'document.querySelector("[data-mic-picker]").click(), true' >/dev/null
chosen=$(page_eval '(async () => {
    for (let i = 0; i < 100; i++) {
      const option = [...document.querySelectorAll("[role=option]")].find((o) => o.textContent.includes("SecondMic"));
      if (option) { option.click(); return "chosen"; }
      await new Promise((r) => setTimeout(r, 100));
    }
    return [...document.querySelectorAll("[role=option]")].map((o) => o.textContent).join("|");
  })()')
[ "$chosen" = '{"value":"chosen"}' ] || fail "no second microphone in the picker: $chosen"
page_eval 'document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })), true' >/dev/null
vmic_hears 660 || fail "the chosen microphone is not heard: $(grep 'Audio Device' "$WORK/vemora.log" | tail -3)"
[ "$(capture_threads)" = "capture-mic " ] || fail "capture threads after the switch: '$(capture_threads)'"
pass "choosing the other microphone while idle switches what the virtual microphone hears"

[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button after the switch: $(button_becomes Start)"
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
got=$(button_becomes Stop)
[ "$got" = '{"value":"Stop"}' ] || fail "not recording: $got; $(grep -E '\[(WebRTC|Audio|PassThrough)\]' "$WORK/vemora.log" | tail -5)"
grep -q '\[PassThrough\] handed live microphone to recording' "$WORK/vemora.log" || fail "the recording opened its own microphone"
[ "$(capture_threads)" = "capture-loopbac capture-mic " ] || fail "capture threads while recording: '$(capture_threads)'"
wait_until 'peer_hears 660' 20 ||
  fail "the media-server stand-in's microphone session: $(mic_peer_heard); peers: $(curl -s "$MEDIA/__control/peers"); $(grep -E '\[(WebRTC|Audio|PassThrough|Start)' "$WORK/vemora.log" | tail -8)"
vmic_hears 660 || fail "recording: the virtual microphone lost the microphone"
pass "Start takes the live microphone (one capture) and the media server hears it"

# During the recording the settings panel's picker moves the session to the other microphone,
# without a new session.
peers_count() { curl -sf "$MEDIA/__control/peers" | node -e 'let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => console.log(JSON.parse(s).length));'; }
peers_before=$(peers_count)
page_eval '(() => { document.querySelector("[data-control-bar] button[aria-label=\"Overlay settings\"]").click(); return true; })()' >/dev/null
wait_until "[ \"\$(page_eval '!!document.querySelector(\"[data-settings-category=audio]\")')\" = '{\"value\":true}' ]" 20 ||
  fail "the settings panel did not open"
page_eval '(() => { document.querySelector("[data-settings-category=audio]").click(); return true; })()' >/dev/null
chosen=$(page_eval '(async () => {
    for (let i = 0; i < 100; i++) {
      const button = document.querySelector("[data-mic-button]");
      if (button && !document.querySelector("[data-mic-list]")) button.click();
      const option = [...document.querySelectorAll("[data-mic-option]")].find((o) => o.textContent.includes("TestMic"));
      if (option) { option.click(); return "chosen"; }
      await new Promise((r) => setTimeout(r, 100));
    }
    return [...document.querySelectorAll("[data-mic-option]")].map((o) => o.textContent).join("|");
  })()')
[ "$chosen" = '{"value":"chosen"}' ] || fail "no TestMic in the settings panel's picker: $chosen"
page_eval '(() => { document.querySelector("[data-settings-panel] button[data-settings-close]")?.click(); return true; })()' >/dev/null
wait_until 'peer_hears 440' 20 || fail "after the switch the microphone session hears $(mic_peer_heard)"
[ "$(peers_count)" = "$peers_before" ] || fail "the switch opened a new session ($peers_before peers before, $(peers_count) after)"
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the recording ended on the switch"
pass "choosing the other microphone during the recording: the media server hears it in the same session"

page_eval 'document.querySelector("[data-switch=mic-mute]").click(), true' >/dev/null
wait_until 'peer_silent' 15 || fail "muted: the microphone session hears $(mic_peer_heard)"
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the recording ended on mute"
pass "muting sends silence while the session stays"
page_eval 'document.querySelector("[data-switch=mic-mute]").click(), true' >/dev/null

page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "the stop did not finish"
wait_until '[ "$(capture_threads)" = "capture-mic " ]' 15 || fail "capture threads after Stop: '$(capture_threads)'"
vmic_hears 440 || fail "after Stop the virtual microphone lost the microphone"
pass "Stop ends the computer-sound capture and the virtual microphone still hears the microphone"

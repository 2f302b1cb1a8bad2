#!/usr/bin/env bash
# needs: gui
# needs: standins
# runs on: pulseaudio pipewire
# The device set-up flows in the real program against the stand-ins. Without the virtual
# microphone's driver the permission gate holds the record button; while another program's
# driver serves the ring its Install ends with the reason, shown in the gate while the host's box
# is still open; then it starts the driver and switches Meeting Interpretation Mode on. With the
# driver gone again, Start asks in the host's dialog (answered with a key press), installs it and
# says so; a recorder of the virtual microphone turns the control bar's dot active; a meeting
# program on another microphone gets the warning naming that microphone, and its move to the
# virtual one the success notice. Stop leaves no capture running. Fullscreen mode then installs
# the display driver (asked the same way), plugs a monitor in that answers as an X display, parks
# it, and does so again on the next switch-on over the monitor already there.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"

start_signed_in_services
start_audio_server
start_xvfb
start_window_manager
export QT_LOGGING_RULES="js.info=true"
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
export VEMORA_VMIC_RING="/vemora_vmic_setup_$$"
# The program starts the stand-in drivers on its own; they end with the test.
drivers() { for name in vemora-vmicd vemora-vdisplay; do pids_with_env "$name" "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; done; }
vmicd() { pids_with_env vemora-vmicd "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; }
trap 'for pid in $(drivers); do kill "$pid" 2>/dev/null; done; _cleanup' EXIT
# The log of an install that fails stays in a folder here.
export TMPDIR="$WORK/tmp"
mkdir "$TMPDIR"

start_program
wait_for_page || fail "the page did not load"
VIRTUAL_MIC_GATE=open sign_in_program setup-access setup-refresh /r

capture_threads() { cat /proc/"$PROGRAM_PID"/task/*/comm 2>/dev/null | grep '^capture-' | sort | tr '\n' ' '; }
dot() { page_eval "document.querySelector('[data-vmic-status]')?.dataset.vmicStatus ?? null"; }
# Every text the caption view's hint line has shown since watch_hints; the success notice is
# up for a few seconds only.
watch_hints() {
  page_eval "(() => {
    window.__hints = [];
    const seen = () => {
      const text = document.querySelector('[data-hint-line] > span')?.textContent ?? null;
      if (text !== null && window.__hints.at(-1) !== text) window.__hints.push(text);
    };
    new MutationObserver(seen).observe(document.body, { subtree: true, childList: true, characterData: true });
    seen();
    return true;
  })()" >/dev/null
}
hint_shown() { [ "$(page_eval "window.__hints.includes('$1')")" = '{"value":true}' ]; }
hints() { page_eval "window.__hints"; }
meeting_mode() { page_eval "JSON.parse(localStorage.getItem('lc_last_settings') ?? '{}').isPushToTalkEnabled ?? false"; }
vmic_source() { pactl list short sources | awk '$2 ~ /^vemora_vmic/ {print $2; exit}'; }
# Waits for the host dialog titled $1 and answers it with the key $2.
answer_dialog() {
  local box
  wait_until "[ -n \"\$(xdotool search --onlyvisible --name '^$1\$')\" ]" 30 ||
    fail "no dialog \"$1\": $(grep -E '\[(VirtualMic|PermissionGate|Fullscreen)\]' "$WORK/vemora.log" | tail -5)"
  box=$(xdotool search --onlyvisible --name "^$1\$" | head -1)
  timeout 10 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || timeout 10 xdotool windowfocus --sync "$box"
  xdotool key --delay 100 "$2"
  wait_until "[ -z \"\$(xdotool search --onlyvisible --name '^$1\$')\" ]" 10 || fail "the dialog \"$1\" stayed"
}

# The host's message boxes now shown, whatever their title (an untitled one bears the program's name).
host_boxes() {
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w"
  done
  return 0
}

# 1. No driver: the gate covers the page. While another program's driver serves the ring, its
# Install ends with the reason, in the gate itself too, even before the host's box is answered.
wait_until "[ \"\$(page_eval 'document.querySelector(\"[data-gate-install]\") !== null')\" = '{\"value\":true}' ]" 30 ||
  fail "no permission gate without the driver: $(tail -5 "$WORK/vemora.log")"
check "the record button waits for the gate" "document.querySelector('[data-record-button]').disabled" '{"value":true}'
python3 "$TESTS/blackbox/ring_holder.py" "$VEMORA_VMIC_RING" >"$WORK/holder.out" 2>&1 &
holder=$!
track_pid $holder
wait_until "grep -qx serving '$WORK/holder.out'" 10 || fail "the ring holder: $(cat "$WORK/holder.out")"
page_eval "document.querySelector('[data-gate-install]').click()" >/dev/null
gate_after_refusal() {
  page_eval "(() => {
    const install = document.querySelector('[data-gate-install]');
    const error = document.querySelector('[data-gate-install-error]')?.textContent ?? '';
    return (install?.textContent ?? 'no button') + (install?.disabled ? ' (disabled)' : '') + ' | ' +
      error.includes('$VEMORA_VMIC_RING is served by another driver');
  })()"
}
wait_until "[ \"\$(gate_after_refusal)\" = '{\"value\":\"Install | true\"}' ]" 30 ||
  fail "the gate after an install beside another driver: $(gate_after_refusal); $(grep -F '[PermissionGate]' "$WORK/vemora.log" | tail -3)"
# The host's box may map after the gate shows the refusal.
wait_until '[ -n "$(host_boxes)" ]' 30 || fail "no host box with the install's error"
box=$(host_boxes | head -1)
timeout 10 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || timeout 10 xdotool windowfocus --sync "$box"
xdotool key --delay 100 Return
wait_until '[ -z "$(host_boxes)" ]' 10 || fail "the install's error box stayed"
kill $holder; wait $holder 2>/dev/null || true
pass "an install beside another program's driver ends, its reason in the gate while the host's box is still open"

page_eval "document.querySelector('[data-gate-install]').click()" >/dev/null
wait_until "[ \"\$(page_eval 'document.querySelector(\"[data-permission-gate]\") === null')\" = '{\"value\":true}' ]" 30 ||
  fail "the gate stayed: $(grep -F '[PermissionGate]' "$WORK/vemora.log" | tail -3)"
[ -n "$(vmic_source)" ] || fail "no virtual microphone after the gate's install"
wait_until '[ "$(meeting_mode)" = "{\"value\":true}" ]' 10 || fail "meeting mode after the install: $(meeting_mode)"
pass "the gate's install starts the driver and switches Meeting Interpretation Mode on"

# 2. The driver gone: Start asks, installs and reports.
for pid in $(vmicd); do kill "$pid"; done
wait_until '[ -z "$(vmicd)" ]' 10 || fail "the driver did not end"
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button: $(tail -5 "$WORK/vemora.log")"
play_tone vemora_test_sink 0.2
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
answer_dialog "Install Virtual Mic" Return
answer_dialog "Virtual Mic" Return
[ -n "$(vmicd)" ] || fail "the install did not start the driver"
got=$(button_becomes Stop)
[ "$got" = '{"value":"Stop"}' ] || fail "not recording after the install: $got; $(grep -E '\[(VirtualMic|WebRTC)\]' "$WORK/vemora.log" | tail -5)"
pass "Start without the driver asks, installs it, says so and records"

# 3. A recorder of the virtual microphone turns the dot active.
[ "$(dot)" = '{"value":"idle"}' ] || fail "the dot before any recorder: $(dot)"
source_name=$(vmic_source)
parec -d "$source_name" --latency-msec=20 >/dev/null &
reader=$!
track_pid $reader
wait_until '[ "$(dot)" = "{\"value\":\"active\"}" ]' 20 || fail "the dot with a recorder: $(dot)"
kill $reader
wait_until '[ "$(dot)" = "{\"value\":\"idle\"}" ]' 20 || fail "the dot after the recorder: $(dot)"
pass "the dot follows a recorder of the virtual microphone"

# 4. A meeting program (a recorder under Zoom's process name) on the test microphone, then on ours.
cp "$(command -v pacat)" "$WORK/zoom"
watch_hints
"$WORK/zoom" -r -d vemora_test_mic --latency-msec=20 >/dev/null 2>&1 &
on_test_mic=$!
track_pid $on_test_mic
warning='Zoom is using “TestMic”. Select “Vemora Virtual Mic” in the meeting app to send interpreted audio.'
wait_until "hint_shown '$warning'" 20 || fail "no warning naming the microphone: $(hints)"
pass "a meeting program on another microphone is warned about, naming that microphone"
"$WORK/zoom" -r -d "$source_name" --latency-msec=20 >/dev/null 2>&1 &
track_pid $!
kill $on_test_mic
success='“Vemora Virtual Mic” is now connected to Zoom.'
wait_until "hint_shown '$success'" 20 || fail "no success notice after the move: $(hints)"
pass "its move to the virtual microphone is greeted"

# 5. Stop: the computer-sound capture ends; the microphone stays live for the virtual microphone.
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "the stop did not finish"
wait_until '[ "$(capture_threads)" = "capture-mic " ]' 10 || fail "capture threads after Stop: '$(capture_threads)'"
pass "Stop ends the computer-sound capture and keeps the microphone for the virtual microphone"

# 6. Fullscreen mode switched on (stored, then the page loaded again): install, plug-in, move.
folder="$XDG_RUNTIME_DIR/vemora-vdisplay"
fullscreen_on() {
  page_eval "(() => {
    const s = JSON.parse(localStorage.getItem('lc_last_settings') ?? '{}');
    localStorage.setItem('lc_last_settings', JSON.stringify({ ...s, isFullscreenMode: true }));
    window.__vemoraLeaving = true;
    location.reload();
    return true;
  })()" >/dev/null
  sleep 1
  wait_for_page || fail "the page did not load again"
}
placed() { grep -c . "$folder/placements" 2>/dev/null || echo 0; }
fullscreen_on
answer_dialog "Fullscreen Mode" Return
wait_until '[ "$(placed)" -ge 1 ]' 30 || fail "no monitor parked: $(grep -F '[Fullscreen]' "$WORK/vemora.log" | tail -3)"
monitor=$(awk '$1 == 0 {print $2}' "$folder/monitors")
XAUTHORITY="$folder/xauth-0" xdpyinfo -display "$monitor" >/dev/null || fail "the monitor $monitor does not answer"
grep -q "^$monitor " "$folder/placements" || fail "the parked monitor is not the plugged one: $(cat "$folder/placements")"
pass "fullscreen mode installs the display driver, plugs in a monitor that answers and parks it"

# 7. Again, over the monitor already there: the flow goes on to the move and the mode stays on.
: >"$folder/placements"
fullscreen_on
wait_until '[ "$(placed)" -ge 1 ]' 30 || fail "the second switch-on parked nothing: $(grep -F '[Fullscreen]' "$WORK/vemora.log" | tail -3)"
[ "$(awk '$1 == 0 {print $2}' "$folder/monitors")" = "$monitor" ] || fail "the monitor changed: $(cat "$folder/monitors")"
! grep -qF '[Fullscreen] virtual display setup failed' "$WORK/vemora.log" || fail "$(grep -F '[Fullscreen]' "$WORK/vemora.log")"
check "fullscreen mode stays on" "JSON.parse(localStorage.getItem('lc_last_settings')).isFullscreenMode" '{"value":true}'
pass "a second switch-on over the plugged-in monitor parks it again"

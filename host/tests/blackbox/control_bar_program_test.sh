#!/usr/bin/env bash
# needs: gui
# needs: standins
# The real program against the stand-ins, signed in, on "/r": at the first start without a virtual
# microphone it idles in Meeting Record Mode and leaves "]" to the window that has the focus; the
# gate's report of a virtual microphone turns Meeting Interpretation Mode on, and idle in that
# mode the key still goes to the window that has the focus. The control bar takes the mouse
# while the rest of the overlay lets clicks through to the window below; its record button
# starts a recording on the media-server stand-in, which takes the talk key system-wide: holding
# it while another window has the focus sends one push-to-talk start and one stop on the
# recording's backend session, and that window gets no "]"; Stop ends the recording and gives
# the key back. A recording in Meeting Record Mode leaves the key to the other programs.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/recording_helpers.sh"
start_signed_in_services
start_pulse
MEDIA_STANDIN=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$TESTS/../../web/e2e/standins/program.env")

start_xvfb
start_window_manager
start_click_log
below=$CLICK_LOG_WINDOW

# The stand-ins take loopback candidates only: the web engine must offer them, by address (its
# native capture asks for no microphone permission, so it would hide them behind mDNS names).
export VEMORA_VMIC_RING="/vemora_vmic_bar_$$"
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns" start_program
wait_for_page || fail "the page did not load"
sign_in_program bar-access bar-refresh /r
got=$(page_eval '(async () => {
    for (let i = 0; i < 150 && !document.querySelector("[data-control-bar] [data-record-button]:not([disabled])"); i++) await new Promise((r) => setTimeout(r, 100));
    return document.querySelector("[data-record-button]")?.textContent ?? null;
  })()' 30)
[ "$got" = '{"value":"Start"}' ] || fail "no usable record button: $got; log: $(tail -5 "$WORK/vemora.log")"
pass "the overlay shows the control bar with a usable record button"

# The first start, idle, without a virtual microphone: Meeting Record Mode (stored, and it cannot
# be switched on), and the talk key is left to the program that has the focus.
got=$(page_eval '(async () => {
    const stored = () => { try { return JSON.parse(localStorage.getItem("lc_last_settings") ?? "{}").isPushToTalkEnabled; } catch { return "unreadable"; } };
    for (let i = 0; i < 100 && stored() !== false; i++) await new Promise((r) => setTimeout(r, 100));
    const mode = document.querySelector("[data-control-bar] [data-mode-switch]");
    return [stored() ?? null, mode?.textContent ?? null, mode?.disabled ?? null];
  })()' 20)
[ "$got" = '{"value":[false,"Record",true]}' ] || fail "the mode at the first start without a virtual microphone: $got"
pass "the first start without a virtual microphone is in Meeting Record Mode, stored"
talk_key_registered() {
  page_eval "window.__VEMORA_HOST__.invoke('plugin:global-shortcut|is_registered', { shortcut: 'BracketRight' })"
}
# Key presses that reach the window under the overlay (a second client may listen to its keys).
stdbuf -oL xev -id "$below" -event keyboard >"$WORK/keys.log" 2>&1 &
track_pid $!
focus_below() {
  xdotool windowactivate --sync "$below" 2>/dev/null || xdotool windowfocus --sync "$below"
  wait_until "[ \"\$(xdotool getwindowfocus)\" = '$below' ]" 5 || fail "the click log did not take the focus"
}
talk_keys_below() { grep -A2 '^KeyPress' "$WORK/keys.log" | grep -c 'keysym 0x5d, bracketright' || true; }
typed_talk_key_arrives() {  # name
  local before i
  before=$(talk_keys_below)
  focus_below
  # Typed again while it does not arrive: the key log may not listen yet.
  for ((i = 0; i < 10; i++)); do
    xdotool key bracketright
    wait_until '[ "$(talk_keys_below)" -gt '"$before"' ]' 2 && { pass "$1"; return 0; }
  done
  fail "$1: \"]\" typed into another window did not arrive there; registered: $(talk_key_registered)"
}
[ "$(talk_key_registered)" = '{"value":false}' ] || fail "the talk key is registered in Meeting Record Mode: $(talk_key_registered)"
typed_talk_key_arrives "while the program idles in Meeting Record Mode, \"]\" typed into another window arrives there"
# The click log took the focus and came up; the overlay stays on top only while recording.
wait_until main_window 15 || fail "no window named Vemora showed"
xdotool windowactivate --sync "$(main_window)" 2>/dev/null || xdotool windowraise "$(main_window)" || true

# The permission gate's report of an installed virtual microphone switches Meeting Interpretation
# Mode on, and only then is the talk key taken system-wide. The driver runs by then, so that the
# recording's mixer finds it and asks for no install.
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until 'grep -q "ready: " "$WORK/vmicd.log"' 20 || fail "the virtual microphone's driver: $(cat "$WORK/vmicd.log")"
page_eval 'window.dispatchEvent(new CustomEvent("lc-vmic-installed-changed", { detail: { installed: true } })), true' >/dev/null
check "the reported virtual microphone switches Meeting Interpretation Mode on" '(async () => {
    const mode = () => document.querySelector("[data-control-bar] [data-mode-switch]")?.textContent ?? null;
    for (let i = 0; i < 100 && mode() !== "Interpret"; i++) await new Promise((r) => setTimeout(r, 100));
    return mode();
  })()' '{"value":"Interpret"}'
# Idle, the key does nothing for the program: a user who never records keeps "]" everywhere.
typed_talk_key_arrives "idle in Meeting Interpretation Mode, \"]\" typed into another window arrives there"
[ "$(talk_key_registered)" = '{"value":false}' ] || fail "the talk key is registered while nothing records: $(talk_key_registered)"
xdotool windowactivate --sync "$(main_window)" 2>/dev/null || xdotool windowraise "$(main_window)" || true

wait_until main_window 15 || fail "no window named Vemora showed"
win=$(main_window)
wait_until "xwininfo -id $win | grep -q 'Width: 1000'" 20 || fail "the overlay did not take its size: $(xwininfo -id "$win" | grep -E 'Width|Height')"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")" # X, Y of the window
# Screen points of the page's elements: the centre of the record button, and a spot of the overlay
# outside every element that takes the mouse (the caption panel and the bar both do; an empty
# part of the bar itself starts a window drag), taken as the page is laid out now.
spots() {
  page_eval '(() => {
    const b = document.querySelector("[data-record-button]").getBoundingClientRect();
    const boxes = [...document.querySelectorAll("[data-overlay-interactive]")].map((e) => e.getBoundingClientRect());
    const taken = (x, y) => boxes.some((r) => x >= r.left - 1 && x <= r.right + 1 && y >= r.top - 1 && y <= r.bottom + 1);
    let free = [-1, -1];
    for (let y = innerHeight - 2; y > 1 && free[0] < 0; y -= 2)
      for (let x = 2; x < innerWidth - 1; x += 4) if (!taken(x, y)) { free = [x, y]; break; }
    return [b.x + b.width / 2, b.y + b.height / 2, ...free].map(Math.round).join(" ");
  })()' | sed -E 's/.*"(.*)".*/\1/'
}
read -r rec_x rec_y free_x free_y < <(spots)
[ "$free_x" -ge 0 ] || fail "no part of the overlay lets clicks through: $(page_eval 'JSON.stringify([innerWidth, innerHeight, [...document.querySelectorAll("[data-overlay-interactive]")].map((e) => { const r = e.getBoundingClientRect(); return [e.tagName, Math.round(r.left), Math.round(r.top), Math.round(r.right), Math.round(r.bottom)]; })])')"

record_button_is() {
  [ "$(page_eval "document.querySelector('[data-record-button]')?.textContent ?? null")" = "{\"value\":\"$1\"}" ]
}
# A click on the record button that turns it to $1. The page lets the mouse through the overlay
# until its check of the pointer's move finds it over the button, which a busy machine may delay past the click:
# a click that the window below got instead is made again. Sets `through`: such clicks.
click_record_button() {
  through=0
  pointer_to $((X + rec_x)) $((Y + rec_y))
  while [ "$through" -le 5 ]; do
    sleep 0.5
    before_click=$(presses)
    xdotool click 1
    wait_until "record_button_is '$1' || [ \"\$(presses)\" -gt $before_click ]" 20 || return 1
    record_button_is "$1" && return 0
    through=$((through + 1))
  done
  return 1
}

media_requests() { curl -s "$MEDIA_STANDIN/__control/requests"; }
count_route() { media_requests | python3 -c "import json,sys; print(sum(1 for r in json.load(sys.stdin) if r['route']=='$1'))"; }
before=$(presses)
click_record_button Stop || fail "the recording did not start: $(page_eval "document.querySelector('[data-record-button]')?.textContent"); $(tail -30 "$WORK/vemora.log"); $(media_requests | head -c 1500)"
[ "$(count_route subscribe)" -ge 1 ] || fail "no subscribe reached the media-server stand-in"
[ "$(presses)" = "$((before + through))" ] || fail "the click on the record button also reached the window below"
pass "the control bar takes the click: its record button starts a recording on the stand-ins"

# Recording keeps the overlay on top, so a click on the window below does not bury it. The page
# takes the mouse back until its check of the move finds the pointer outside its elements: a click it got
# first is made again.
read -r _ _ free_x free_y < <(spots)
[ "$free_x" -ge 0 ] || fail "no part of the recording overlay lets clicks through"
pointer_to $((X + free_x)) $((Y + free_y))
for try in 1 2 3 4 5 0; do
  [ "$try" != 0 ] || fail "a click on the overlay's empty part did not reach the window below"
  sleep 0.5
  before=$(presses)
  xdotool click 1
  wait_until '[ "$(presses)" -gt "$before" ]' 2 && break
done
pass "a click outside the control bar reaches the window below"

# The talk key, held past the autorepeat delay while the click log has the focus, once the page
# knows the sessions it goes to: the recording has taken it from the other programs.
wait_until sessions_known 30 || fail "the recording's sessions did not open: $(curl -s "$MEDIA_STANDIN/__control/peers")"
wait_until '[ "$(talk_key_registered)" = "{\"value\":true}" ]' 15 ||
  fail "the talk key was not registered during a recording in Meeting Interpretation Mode: $(grep PTT "$WORK/vemora.log" | tail -3)"
focus_below
keys_before=$(talk_keys_below)
xdotool keydown bracketright
sleep 2
xdotool keyup bracketright
wait_until '[ "$(count_route ptt)" -ge 2 ]' 10 || fail "push-to-talk did not reach the stand-in: $(grep PTT "$WORK/vemora.log" | tail -5)"
sleep 0.5
ptt=$(media_requests | python3 -c "
import json, sys
print(' '.join(r['path'].split('/')[4] + ':' + r['json']['action'] for r in json.load(sys.stdin) if r['route'] == 'ptt'))")
[[ "$ptt" =~ ^([^:]+):start\ ([^:]+):stop$ ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] ||
  fail "expected one start and one stop on one session, got: $ptt"
backend=${BASH_REMATCH[1]}
[ "$(talk_keys_below)" = "$keys_before" ] || fail "the talk key held during the recording also reached the window that had the focus"
pass "holding the talk key sends one start and one stop, and the window that has the focus gets no \"]\""

# Stop, pressed while the program does not have the focus (the overlay takes the click anyway).
click_record_button Start || fail "the recording did not stop: $(page_eval "document.querySelector('[data-record-button]')?.textContent")"
wait_until "media_requests | grep -q '\"backendSessionId\\\\\":\\\\\"$backend\\\\\"'" 10 ||
  fail "the push-to-talk session $backend was not released: $(media_requests | head -c 600)"
pass "Stop ends the recording and releases the session the talk key used"

# The recording's end gives the key back, still in Meeting Interpretation Mode.
wait_until '[ "$(talk_key_registered)" = "{\"value\":false}" ]' 15 || fail "the talk key stayed registered after the recording"
typed_talk_key_arrives "after the recording in Meeting Interpretation Mode, \"]\" typed into another window arrives there"
check "the mode is still Meeting Interpretation Mode" \
  'document.querySelector("[data-control-bar] [data-mode-switch]")?.textContent' '{"value":"Interpret"}'

# A recording in Meeting Record Mode takes no key: "]" typed into another window during it
# arrives there, and nothing registers it.
page_eval 'document.querySelector("[data-control-bar] [data-mode-switch]").click(), true' >/dev/null
check "the mode switch turns Meeting Record Mode on" '(async () => {
    const mode = () => document.querySelector("[data-control-bar] [data-mode-switch]")?.textContent ?? null;
    for (let i = 0; i < 100 && mode() !== "Record"; i++) await new Promise((r) => setTimeout(r, 100));
    return mode();
  })()' '{"value":"Record"}'
wait_until main_window 15 || fail "no window named Vemora showed"
xdotool windowactivate --sync "$(main_window)" 2>/dev/null || xdotool windowraise "$(main_window)" || true
read -r rec_x rec_y _ _ < <(spots)
click_record_button Stop || fail "the recording in Meeting Record Mode did not start: $(page_eval "document.querySelector('[data-record-button]')?.textContent")"
typed_talk_key_arrives "during a recording in Meeting Record Mode, \"]\" typed into another window arrives there"
[ "$(talk_key_registered)" = '{"value":false}' ] || fail "the talk key is registered during a recording in Meeting Record Mode"
click_record_button Start || fail "the recording in Meeting Record Mode did not stop"
pass "a recording in Meeting Record Mode leaves the talk key to the other programs"

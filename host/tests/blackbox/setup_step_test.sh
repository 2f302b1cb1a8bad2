#!/usr/bin/env bash
# needs: gui
# The set-up step under Xvfb with a window manager: the hidden window shows itself after the
# delay, a second start and a vemora: link bring it forward without reaching the page, one with
# an over-long argument still ends, starts close together leave one program, the URL scheme is
# registered for the user, and the microphone is the only device the page is granted.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_window_manager
start_pulse
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
printf '[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\nimage/png=eog.desktop;\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"
export TEST_HOME="$HOME"

# The window named Vemora, 1000 wide as configured or 800 once the login page has locked it (Qt
# keeps other, never-mapped helper windows of that name).
main_window() {
  local w
  for w in $(xdotool search --all --name '^Vemora$' 2>/dev/null); do
    xwininfo -id "$w" | grep -Eq 'Width: (1000|800)$' && { echo "$w"; return; }
  done
}
map_state() { xwininfo -id "$1" | sed -n 's/.*Map State: //p'; }

# Qt makes the native window only when it is first shown, so "hidden" means: not there yet.
start_program
started=$(date +%s%N)
# A busy machine may load the page only after the delayed show: the show's thread is held (it
# alone) while the page is sampled. Real-time priority, so that the search meets its 1.5 s sleep.
holder=(python3 "$TESTS/blackbox/hold_sleeping_thread.py" "$PROGRAM_PID" 1 500000000)
chrt -f 1 true 2>/dev/null && holder=(chrt -f 1 "${holder[@]}")
mkfifo "$WORK/hold"
"${holder[@]}" <"$WORK/hold" >"$WORK/held" 2>&1 &
track_pid $!
exec {hold}>"$WORK/hold"
wait_until 'grep -q "^held" "$WORK/held"' 60 || fail "the delayed show's thread was not held: $(cat "$WORK/held")"

# While hidden, the page runs as a shown one: a hidden page's timers wake once a second and its
# bridge answers late. The page's visibility, sampled for as long as the host says the window is
# hidden (each sample is taken before the host's answer, so it is one of the hidden window).
hidden_states() {
  page_eval '(async () => {
    const states = [];
    for (let i = 0; i < 50; i++) {
      const state = document.visibilityState;
      if (await window.__VEMORA_HOST__.invoke("plugin:window|is_visible", { label: "main" })) break;
      if (!states.includes(state)) states.push(state);
      await new Promise((r) => setTimeout(r, 10));
    }
    return states.join(" ") || "shown before the first sample";
  })()' 20 2>/dev/null
}
wait_for_page || fail "the page did not load while the window was hidden"
got=$(hidden_states)
[ "$got" = '{"value":"visible"}' ] || fail "the page's visibility while the window was hidden: $got"
pass "the hidden start window's page is not hidden to the web engine"
exec {hold}>&-
wait_until '[ -n "$(main_window)" ]' 20 || fail "main never showed itself"
win=$(main_window)
waited_ms=$((($(date +%s%N) - started) / 1000000))
[ "$waited_ms" -ge 1000 ] || fail "main showed after ${waited_ms} ms, before its delay"
wait_until "[ \"\$(map_state $win)\" = IsViewable ]" 20 || fail "main is not viewable"
pass "hidden at first, shown by the delayed show"

desktop="$XDG_DATA_HOME/applications/com.dunsworrel.vemora.desktop"
[ "$(xdg-mime query default x-scheme-handler/vemora)" = "com.dunsworrel.vemora.desktop" ] || fail "xdg-mime default"
grep -qx "Exec=\"$(readlink -f "$BUILD/vemora")\" %u" "$desktop" || fail "Exec line: $(grep Exec "$desktop")"
grep -qx 'text/html=firefox.desktop' "$XDG_CONFIG_HOME/mimeapps.list" || fail "other defaults lost"
grep -qx 'image/png=eog.desktop;' "$XDG_CONFIG_HOME/mimeapps.list" || fail "other associations lost"
pass "URL scheme registered, other entries kept"

wait_for_page || fail "the page did not load"
page_eval 'window.__vemoraSeen = []; window.__VEMORA_HOST__.listen("deep-link://new-url", (e) => window.__vemoraSeen.push(e)).then(() => true)' >/dev/null

timeout 10 xdotool windowminimize --sync "$win" || true
wait_until "[ \"\$(map_state $win)\" != IsViewable ]" 5 || fail "could not minimize main"
timeout 20 "$BUILD/vemora" --from-second-start >"$WORK/second.log" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "the second start exited $code: $(cat "$WORK/second.log")"
[ "$(xdotool search --all --onlyvisible --name '^Vemora$' | wc -l)" -eq 1 ] || fail "the second start made a window"
wait_until "[ \"\$(map_state $win)\" = IsViewable ]" 10 || fail "main was not restored by the second start"
wait_until "[ \"\$(xdotool getactivewindow)\" = $win ]" 5 || fail "main was not focused"
pass "a second start restores main and exits 0"

# A second start's arguments are outside input: bytes that are not UTF-8 must not end the first.
timeout 20 "$BUILD/vemora" $'vemora://open?doc=\xff' >"$WORK/second.log" 2>&1 || fail "the second start failed: $(cat "$WORK/second.log")"
sleep 0.5
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the first instance ended: $(tail -5 "$WORK/vemora.log")"
[ "$(page_eval '1 + 1')" = '{"value":2}' ] || fail "the first instance's page no longer answers"
pass "a link with a byte that is not UTF-8 leaves the first instance running"

# An argument longer than a hand-over holds, a link and a plain one: the second start hands over
# the rest, says what it left out and exits.
long=$(head -c 102400 /dev/zero | tr '\0' a)
for arg in "vemora://open?doc=$long" "$long"; do
  code=0
  timeout 30 "$BUILD/vemora" "$arg" >"$WORK/second.log" 2>&1 || code=$?
  [ "$code" -eq 0 ] || fail "a second start with a ${#arg}-byte argument exited $code: $(head -c 300 "$WORK/second.log")"
  grep -qxF '[single-instance] the running instance was given this start without 1 argument: a hand-over holds at most 65536 bytes' \
    "$WORK/second.log" || fail "the second start with a ${#arg}-byte argument says: $(head -c 300 "$WORK/second.log")"
done
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the first instance ended: $(tail -5 "$WORK/vemora.log")"
[ "$(page_eval '1 + 1')" = '{"value":2}' ] || fail "the first instance's page no longer answers"
[ "$(xdotool search --all --onlyvisible --name '^Vemora$' | wc -l)" -eq 1 ] || fail "a start with a long argument made a window"
pass "a second start with a 100 KB argument says it left it out and exits; the first still answers"

timeout 10 xdotool windowminimize --sync "$win" || true
wait_until "[ \"\$(map_state $win)\" != IsViewable ]" 5 || fail "could not minimize main"
# xdg-open's own generic fallback does not unquote Exec lines; a desktop (here GNOME's gio)
# reads the entry as the Desktop Entry rules say.
XDG_CURRENT_DESKTOP=GNOME timeout 20 xdg-open 'vemora://open?doc=1' >"$WORK/xdg-open.log" 2>&1 || fail "xdg-open: $(cat "$WORK/xdg-open.log")"
wait_until "[ \"\$(map_state $win)\" = IsViewable ]" 15 || fail "the link did not bring main forward"
sleep 0.5
[ "$(page_eval 'window.__vemoraSeen.length')" = '{"value":0}' ] || fail "the link reached the page"
pass "a vemora: link brings main forward and nothing reaches the page"

got=$(page_eval 'navigator.mediaDevices.getUserMedia({ audio: true }).then((s) => { s.getTracks().forEach((t) => t.stop()); return "granted"; }, (e) => e.name)' 15)
[ "$got" = '{"value":"granted"}' ] || fail "microphone: $got"
got=$(page_eval 'Promise.race([navigator.mediaDevices.getUserMedia({ video: true }).then(() => "granted", (e) => "refused " + e.name), new Promise((r) => setTimeout(() => r("pending"), 3000))])' 15)
case "$got" in *refused*) ;; *) fail "camera: $got" ;; esac
pass "microphone granted without a prompt, camera refused at once"

kill "$PROGRAM_PID"; wait "$PROGRAM_PID" 2>/dev/null || true

# Starts that come close together: 0.2 s after a start, two more at the same moment. Whichever
# takes the lock is the program; the others hand over to it and end with 0.
start_program
starts=("$PROGRAM_PID")
sleep 0.2
for n in 1 2; do
  QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$CDP_PORT" "$BUILD/vemora" --close-by >"$WORK/close-by-$n.log" 2>&1 &
  starts+=($!)
  track_pid $!
done
# Whether the child $1 still runs (one that ended stays a zombie until waited for), read by the
# shell alone: on a busy machine a check that starts programs takes longer than its pause.
runs() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
running() { local pid n=0; for pid in "${starts[@]}"; do if runs "$pid"; then n=$((n + 1)); fi; done; echo "$n"; }
wait_until '[ "$(running)" -eq 1 ]' 60 || fail "$(running) of three close starts still run after 60 s"
wait_for_page || fail "the page did not load after three close starts"
wait_until '[ -n "$(main_window)" ]' 30 || fail "main never showed itself after three close starts"
sleep 2
[ "$(running)" -eq 1 ] || fail "$(running) of three close starts run once main has shown"
[ "$(xdotool search --all --onlyvisible --name '^Vemora$' | wc -l)" -eq 1 ] || fail "three close starts made more than one window"
for pid in "${starts[@]}"; do
  if runs "$pid"; then
    survivor=$pid
    continue
  fi
  code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || fail "a close start exited $code: $(cat "$WORK"/close-by-*.log; tail -5 "$WORK/vemora.log")"
done
pass "three starts close together leave one program and one window; the others exit 0"
kill "$survivor"; wait "$survivor" 2>/dev/null || true

rm -rf "$XDG_DATA_HOME"; mkdir -p "$(dirname "$XDG_DATA_HOME")"; echo "not a folder" >"$XDG_DATA_HOME"
start_program
program_ends 30 || fail "the start did not end"
grep -q '^Failed to setup app: error encountered during setup hook: ' "$WORK/vemora.log" || fail "no set-up failure: $(tail -5 "$WORK/vemora.log")"
pass "an unwritable data folder ends the start"

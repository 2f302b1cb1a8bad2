#!/usr/bin/env bash
# needs: gui
# needs: standins
# The stop of `scripts/start --local` on Ctrl-C ends, and leaves nothing running, whatever its
# processes do: a driver that ends on the Ctrl-C before the start's script gets to run (a busy
# machine), and processes that take no request at all.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
source "$(dirname "$0")/local_mode_helpers.sh"
start_local_desktop
CDP_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
export CDP_PORT QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$CDP_PORT" QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
start_page_eval_server
install_browser_standin

# The local mode up: the program's page, and the local mode's own virtual microphone driver.
start_local_up() {
  start_local
  wait_for_page || fail "the page did not load: $(tail -20 "$WORK/start.log")"
  wait_until "pactl list sources | grep -qF 'vemora.ring = \"$VEMORA_VMIC_RING\"'" 20 ||
    fail "the local mode's driver did not come up: $(tail -5 "$WORK/start.log")"
  wait_until '[ "$(cat /proc/$START_PID/wchan)" = do_wait ]' 10 || fail "the start's script does not wait for the program"
}
state_of() { sed -n 's/^State:\s*//p' "/proc/$1/status" 2>/dev/null; }
# Whether process $1 has signal $2 (a number) pending.
signal_pending() {
  local masks
  masks=$(sed -n 's/^\(SigPnd\|ShdPnd\):\s*//p' "/proc/$1/status" | tr '\n' ' ')
  for mask in $masks; do (((0x$mask >> ($2 - 1)) & 1)) && return 0; done
  return 1
}

# 1. The driver ends first, and the script's wait reaps it only as the Ctrl-C comes: the script
# is held (ptrace) in the return of the waitpid that reaped the driver until its SIGINT is
# pending, as a machine that gives it the processor only then.
start_local_up
vmicd=$(child_of_start vemora-vmicd) || fail "the start runs no driver of its own"
strace -qq -p "$START_PID" -e trace=wait4 -e inject=wait4:delay_exit=600s:when=1 -o "$WORK/held.strace" &
tracer=$!
track_pid $tracer
wait_until "grep -q '^TracerPid:\s*$tracer$' /proc/$START_PID/status" 10 || fail "the start's script could not be traced"
kill -TERM "$vmicd"
wait_until "[ ! -e /proc/$vmicd ] && [[ \"\$(state_of $START_PID)\" == t* ]]" 10 ||
  fail "the script's wait did not reap the driver (driver $(state_of "$vmicd"), script $(state_of "$START_PID"))"
kill -INT -- "-$START_PID"
wait_until "signal_pending $START_PID 2" 10 || fail "the Ctrl-C is not pending at the script"
[[ "$(state_of "$START_PID")" == t* ]] || fail "the script went on before its Ctrl-C was pending"
kill -TERM $tracer  # strace lets the script go on as it leaves
start_ends_leaving_nothing
pass "a Ctrl-C that the script takes only after it reaped a driver that had ended stops everything"

# 2. Processes that take no request (stopped): each is killed after its time, the program first.
start_local_up
program=$(child_of_start vemora) standins=$(child_of_start node)
kill -STOP "$program" "$standins" "$(child_of_start vemora-vmicd)"
ctrl_c_ends_all
for pid in "$program" "$standins"; do
  grep -q "process $pid (.*) did not end within 10 s of SIGTERM; killed" "$WORK/start.log" ||
    fail "no word of the kill of $pid: $(tail -5 "$WORK/start.log")"
done
[ "$(grep -n "process $program " "$WORK/start.log" | cut -d: -f1)" -lt "$(grep -n "process $standins " "$WORK/start.log" | cut -d: -f1)" ] ||
  fail "the stand-ins were killed before the program: $(grep 'did not end' "$WORK/start.log")"
pass "processes that do not end on request are killed one after the other, the program first, and the stop ends"

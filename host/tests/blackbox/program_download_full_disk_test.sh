#!/usr/bin/env bash
# needs: gui
# needs: standins
# The real program's administration page under Xvfb with the user's Downloads folder on a small
# file system that the CSV export does not fit in: the user is told, in a message of the
# program's own beside the page's alert, that the file could not be saved, and no part of the
# file is left in the folder (the box's text, with the file's name and the cause, is the core's). The export then succeeds once there is room.
[ -n "${VEMORA_PRIVATE_MOUNTS:-}" ] || exec unshare -m env VEMORA_PRIVATE_MOUNTS=1 bash "$0" "$@"
source "$(dirname "$0")/lib.sh"

export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"; chmod 700 "$XDG_RUNTIME_DIR"
DOWNLOADS="$HOME/Downloads"
mkdir -p "$DOWNLOADS"
echo 'XDG_DOWNLOAD_DIR="$HOME/Downloads"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
# 16 KiB of room, in this test's own mount namespace: the export of the organisation below takes
# about 40 KiB.
mount -t tmpfs -o size=16k,mode=0700 vemora-downloads "$DOWNLOADS" || fail "cannot mount a small file system"
trap 'umount -l "$DOWNLOADS" 2>/dev/null || true; _cleanup' EXIT
start_keyring
start_standins
start_xvfb
start_window_manager
start_program
wait_for_page || fail "the page did not load"

# The administrator's affiliation gets 300 more accounts.
curl -sf "$REST_STANDIN/__control/admin" | python3 -c '
import json, sys
state = json.load(sys.stdin)
for i in range(300):
    state["users"].append({"id": 100 + i, "nickname": "Member %03d of a rather long list" % i, "email": "member%03d@example.test" % i,
                           "affiliation": "서울대학교", "role": "user", "is_approved": i % 2 == 0, "total_credits": 100,
                           "used_credits": i % 100, "createdat": "2026-01-05T09:00:00.000Z", "token": "member-%d" % i})
print(json.dumps({"users": state["users"]}))' |
  curl -sf -X POST "$REST_STANDIN/__control/admin" -H 'Content-Type: application/json' --data-binary @- >/dev/null ||
  fail "the stand-in took no organisation"
sign_in_program admin-standin-2 unused-refresh /admin
got=$(page_eval '(async () => {
    for (let i = 0; i < 150 && document.querySelectorAll("[data-user-row]").length < 3; i++) await new Promise((r) => setTimeout(r, 200));
    return document.querySelector("[data-admin-export]")?.disabled === false;
  })()' 40)
[ "$got" = '{"value":true}' ] || fail "the administration page: $got"

shown_windows() { xdotool search --onlyvisible --name . 2>/dev/null | sort; }
# The visible windows titled $1.
titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
close_with_return() {
  timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || timeout 10 xdotool windowfocus --sync "$1"
  xdotool key --delay 100 Return
  wait_until "! shown_windows | grep -qx '$1'" 10 || fail "the window $1 stayed open"
}
downloads_logged() { grep -c '^\[download\] ' "$WORK/vemora.log" || true; }

before=$(shown_windows)
page_eval 'setTimeout(() => document.querySelector("[data-admin-export]").click(), 0); true' >/dev/null
wait_until '[ -n "$(titled "Download failed")" ]' 60 ||
  fail "the user was not told; windows: $(shown_windows | tr '\n' ' '); the log: $(tail -n 20 "$WORK/vemora.log")"
box=$(titled "Download failed" | head -1)
# The page's alert holds the program's input until it is closed: the user closes it first.
alert=$(comm -13 <(echo "$before") <(shown_windows) | grep -vx "$box" | head -1)
[ -n "$alert" ] || fail "the page's alert did not show"
close_with_return "$alert"
# The box comes after the folder was cleared; the failure's log line names the file.
name=$(grep -o '^\[download\] users_export_[0-9T-]*\.csv failed: ' "$WORK/vemora.log" | sed 's/^\[download\] //; s/ failed: $//' | tail -1)
[ -n "$name" ] || fail "no failure was logged: $(grep '^\[download\] ' "$WORK/vemora.log")"
close_with_return "$box"
grep -qxF "[download] $name failed: Insufficient space on the target drive" "$WORK/vemora.log" ||
  fail "the log: $(grep '^\[download\] ' "$WORK/vemora.log")"
left=$(ls -A "$DOWNLOADS")
[ -z "$left" ] || fail "left in the Downloads folder: $left ($(du -b "$DOWNLOADS"/* | tr '\n' ' '))"
pass "a CSV export that does not fit is told to the user in a box of its own, and leaves no part of it"

# With room again the same export is saved whole.
mount -o remount,size=1m "$DOWNLOADS" || fail "cannot grow the file system"
before=$(shown_windows)
logged=$(downloads_logged)
page_eval 'setTimeout(() => document.querySelector("[data-admin-export]").click(), 0); true' >/dev/null
wait_until '[ -n "$(comm -13 <(echo "$before") <(shown_windows))" ]' 20 || fail "the page's alert did not show"
close_with_return "$(comm -13 <(echo "$before") <(shown_windows) | head -1)"
wait_until "[ \$(downloads_logged) -gt $logged ]" 30 || fail "no download was logged"
line=$(grep '^\[download\] ' "$WORK/vemora.log" | tail -n 1)
[[ "$line" =~ ^\[download\]\ saved\ (users_export_[0-9T-]{19}\.csv)$ ]] || fail "the second export: $line"
[ -z "$(titled "Download failed")" ] || fail "a saved download was reported as failed"
rows=$(python3 -c 'import csv, io, sys; print(len(list(csv.reader(io.StringIO(open(sys.argv[1], "rb").read()[3:].decode("utf-8"), newline="")))))' \
  "$DOWNLOADS/${BASH_REMATCH[1]}")
[ "$rows" = 304 ] || fail "the saved export has $rows lines"
pass "with room the export is saved whole, and nothing is reported"

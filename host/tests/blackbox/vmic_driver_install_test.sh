#!/usr/bin/env bash
# The virtual microphone's driver commands on Linux, through vemora-cmd on a private PulseAudio:
# install registers vemora-vmicd with the session and starts it, its source carries what the
# program writes, diagnosis shows it, a second install keeps one stand-in, and removal takes
# stand-in, registration, source and the program's ring mapping away; an install while another
# program's driver serves the ring ends with the reason in one sentence that names the install's
# log, and leaves nothing registered.
source "$(dirname "$0")/lib.sh"

start_pulse
export XDG_CONFIG_HOME="$HOME/.config"
# Where the runner keeps the log of an install that failed.
export TMPDIR="$WORK/tmp"
mkdir "$TMPDIR"
export VEMORA_VMIC_RING="/vemora_vmic_install_test_$$"

# This ring's stand-ins (vemora-vmicd with our ring in its environment); other tests run theirs.
stand_ins() { pids_with_env vemora-vmicd "VEMORA_VMIC_RING=$VEMORA_VMIC_RING"; }
trap 'for pid in $(stand_ins); do kill "$pid"; done; _cleanup' EXIT

mkfifo "$WORK/in"
"$BUILD/vemora-cmd" <"$WORK/in" >"$WORK/out" 2>"$WORK/err" &
runner=$!
track_pid $runner
exec 3>"$WORK/in"
replies() { grep -c '"ok":' "$WORK/out" || true; }
# The value (compact JSON) of the reply line on standard input, or "error: TEXT" (escaped as in
# JSON); a request id beside them is dropped.
reply_value() {
  sed -E 's/,"id":[0-9]+\}$/}/; s/^\{"id":[0-9]+,/{/' |
    sed -nE 's/^\{"ok":true,"value":(.*)\}$/\1/p; s/^\{"ok":false,"error":"(.*)"\}$/error: \1/p'
}
# Sends one call and prints its reply's value (JSON) or "error: TEXT"; each call waits for its
# reply, so the calls run one after the other.
call() {
  local n=$(($(replies) + 1))
  echo "$1" >&3
  wait_until "[ \$(replies) -ge $n ]" 30 || fail "no reply to $1: $(cat "$WORK/err")"
  grep '"ok":' "$WORK/out" | sed -n "${n}p" | reply_value
}
expect() { local got; got=$(call "$1"); [ "$got" = "$2" ] || fail "$1: expected $2, got $got"; }
vmic_source() {
  pactl list sources | awk '/^\tName: / {name = $2}
    /^\tDescription: / {sub(/^\tDescription: /, ""); if ($0 == "Vemora Virtual Microphone") print name}'
}

installed='{"installed":true,"message":"VemoraAudio driver installed. The kernel module will load momentarily; the device should appear in the sound panel within a few seconds."}'
expect virtual_mic_is_installed false
expect virtual_mic_is_loaded false
pass "nothing installed"

expect virtual_mic_install "$installed"
expect virtual_mic_is_installed true
expect virtual_mic_is_loaded true
entry="$XDG_CONFIG_HOME/autostart/vemora-vmicd.desktop"
grep -qx "Exec=\"$BUILD/vemora-vmicd\"" "$entry" || fail "autostart entry: $(cat "$entry" 2>&1)"
[ "$(stand_ins | wc -l)" = 1 ] || fail "stand-ins after install: $(stand_ins)"
source_name=$(vmic_source)
[ -n "$source_name" ] || fail "no source described Vemora Virtual Microphone"
pass "install registers and starts the stand-in; its source $source_name is up"

# A recorder hears what the program writes.
parec -d "$source_name" --latency-msec=20 --format=float32le --rate=48000 --channels=1 >"$WORK/rec.raw" &
parec=$!
track_pid $parec
sox -n -r 48000 -c 1 -b 32 -e floating-point -t raw "$WORK/tone.raw" synth 0.6 sine 480 vol 0.5
split -b 7680 -d -a 3 "$WORK/tone.raw" "$WORK/block."
expect virtual_mic_start null
sleep 0.3
before=$(replies)
for f in "$WORK"/block.*; do
  echo "virtual_mic_write {\"samplesB64\":\"$(base64 -w0 "$f")\"}" >&3
  sleep 0.04
done
wait_until "[ \$(replies) -ge $((before + 15)) ]" 30 || fail "writes unanswered"
[ "$(grep '"ok":' "$WORK/out" | tail -n +$((before + 1)) | grep -vc '"value":null')" = 0 ] || fail "a write failed: $(tail -3 "$WORK/out")"
sleep 0.3
kill $parec; wait $parec 2>/dev/null || true
peak=$(od -An -v -f -w4 "$WORK/rec.raw" | awk '{a = $1 < 0 ? -$1 : $1; if (a > m) m = a} END {printf "%f", m}')
awk -v p="$peak" 'BEGIN {exit !(p > 0.49 && p < 0.51)}' || fail "recorded peak $peak, not the tone's 0.5"
pass "a recorder hears virtual_mic_write (peak $peak)"

report=$(call virtual_mic_diagnose)
case "$report" in
  '"is_installed: true\nis_loaded:    true\n\n$ audio server devices (Vemora)\n'*) ;;
  *) fail "diagnosis: $report" ;;
esac
[[ "$report" == *'Description : Vemora Virtual Microphone\n'* ]] || fail "diagnosis without the source: $report"
pass "diagnosis shows both probes true and the source"

expect virtual_mic_install "$installed"
[ "$(stand_ins | wc -l)" = 1 ] || fail "a second install started another stand-in: $(stand_ins)"
pass "a second install over a running one keeps one stand-in"

expect virtual_mic_uninstall null
expect virtual_mic_is_installed false
expect virtual_mic_is_loaded false
[ -z "$(stand_ins)" ] || fail "stand-in still running: $(stand_ins)"
[ ! -e "$entry" ] || fail "autostart entry left behind"
[ -z "$(vmic_source)" ] || fail "source left behind"
! grep -q "${VEMORA_VMIC_RING#/}" "/proc/$runner/maps" || fail "the program still maps the ring"
expect 'virtual_mic_write {"samplesB64":"AAAAAA=="}' null
expect virtual_mic_consumer_pos -1
pass "uninstall stops the stand-in, removes registration and source, releases the ring"

# Another program's driver serves the ring: the install ends at once with the reason.
python3 "$TESTS/blackbox/ring_holder.py" "$VEMORA_VMIC_RING" >"$WORK/holder.out" 2>&1 &
holder=$!
track_pid $holder
wait_until "grep -qx serving '$WORK/holder.out'" 10 || fail "the ring holder: $(cat "$WORK/holder.out")"
got=$(call virtual_mic_install)
why="vemora-vmicd ended before its source came up: $VEMORA_VMIC_RING is served by another driver (VEMORA_VMIC_RING names another ring)"
said="error: install script exited with code 20: $why; the install log is in "
log_file=${got#"$said"}
[ "$said$log_file" = "$got" ] && [[ "$log_file" =~ ^$TMPDIR/vemora-run-[A-Za-z0-9]+/vemora_install_$runner\.log$ ]] ||
  fail "install beside another driver: $got"
expect virtual_mic_is_loaded false
expect virtual_mic_is_installed false
[ ! -e "$entry" ] || fail "a failed install left its autostart entry: $(cat "$entry")"
[ -z "$(stand_ins)" ] || fail "a stand-in runs beside the other driver: $(stand_ins)"
# The whole run is in the log the text names, the stand-in's own words and why it failed.
grep -qx "vemora-vmicd started (pid [0-9]*)" "$log_file" || fail "the install log: $(cat "$log_file" 2>&1)"
grep -qxF "[vemora-vmicd] $VEMORA_VMIC_RING is served by another driver (VEMORA_VMIC_RING names another ring)" "$log_file" ||
  fail "the install log without the stand-in's words: $(cat "$log_file")"
[ "$(tail -1 "$log_file")" = "$why" ] || fail "the install log does not end with why: $(cat "$log_file")"
[ "$(stat -c %a "$(dirname "$log_file")")" = 700 ] || fail "the install log's folder is not private"
kill $holder; wait $holder 2>/dev/null || true
expect virtual_mic_uninstall null
pass "an install beside another program's driver of the ring says why in one sentence, keeps its log and registers nothing"

# The sound settings: a settings program on PATH is started; without any, the system's error.
mkdir "$WORK/bin"
printf '#!/bin/sh\necho "$@" >>"%s/pavucontrol.args"\n' "$WORK" >"$WORK/bin/pavucontrol"
chmod +x "$WORK/bin/pavucontrol"
exec 3>&-
wait $runner
out=$(printf '%s\n' 'open_privacy_settings {"name":"screen_recording"}' 'open_privacy_settings {}' | PATH="$WORK/bin:/usr/bin:/bin" "$BUILD/vemora-cmd")
[ "$(echo "$out" | sed -n 1p | reply_value)" = null ] || fail "privacy settings: $out"
echo "$out" | sed -n 2p | reply_value | grep -qF 'error: invalid args `name` for command `open_privacy_settings`' || fail "without name: $out"
wait_until "[ -s '$WORK/pavucontrol.args' ]" 5 || fail "pavucontrol was not started"
grep -qx -- "--tab=2" "$WORK/pavucontrol.args" || fail "pavucontrol args: $(cat "$WORK/pavucontrol.args")"
out=$(echo 'open_privacy_settings {"name":"microphone"}' | PATH="$WORK/empty" "$BUILD/vemora-cmd")
[ "$(echo "$out" | reply_value)" = "error: No such file or directory" ] || fail "privacy settings without any settings program: $out"
pass "open_privacy_settings starts the sound settings, and says why when it cannot"

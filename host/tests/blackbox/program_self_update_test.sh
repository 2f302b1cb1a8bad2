#!/usr/bin/env bash
# needs: gui
# needs: standins
# The real program updates itself from the update storage stand-in. It runs from an installation
# (ROOT/current -> versions/0.7.0) and finds 0.8.0 in the feed; the package, a gzipped tar of the
# new installation folder, is signed with a key pair made here by minisign, whose public key the
# stand-in build reads beside its executable. First the storage serves a tampered package: the
# prompt shows the error and the installation stays as it was; so it does for a download that
# breaks off, for an old release announced as 9.9.9 and for a package with a hard link to a
# link, and a restart starts 0.7.0 again, clearing what a killed install left.
# Then the right package: Update shows the download and installation lines, and the program
# restarts into versions/0.8.0, whose version query answers 0.8.0.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_standins
source "$TESTS/blackbox/self_update_lib.sh"
PACKAGE_PATH="$UPDATES/vemora-0.8.0.tar.gz"

program_folder "$WORK/package" 0.8.0
tar -C "$WORK/package" -cf - . | gzip -1 >"$WORK/good.tar.gz"
# The release step names the release in the signed trusted comment.
sign "$WORK/good.tar.gz" "vemora 0.8.0"
# One byte changed in the middle: the signature of the good package no longer fits.
cp "$WORK/good.tar.gz" "$WORK/bad.tar.gz"
size=$(stat -c %s "$WORK/good.tar.gz")
printf '\x5a' | dd of="$WORK/bad.tar.gz" bs=1 seek=$((size / 2)) conv=notrunc status=none
cmp -s "$WORK/good.tar.gz" "$WORK/bad.tar.gz" && printf '\xa5' | dd of="$WORK/bad.tar.gz" bs=1 seek=$((size / 2)) conv=notrunc status=none

publish 0.8.0 "$PACKAGE_PATH" "$WORK/good.tar.gz.minisig"
put "$PACKAGE_PATH" "$WORK/bad.tar.gz"

# Waits for the prompt, then reports every status line it shows to the storage stand-in (as a
# GET of /__status/LINE, so that the lines are kept when the program restarts) and presses Update.
press_update_when_offered() {
  page_eval "(async () => {
    let prompt = null;
    for (let i = 0; i < 300 && !prompt; i++) {
      prompt = document.querySelector('[data-update-prompt]');
      if (!prompt) await new Promise((r) => setTimeout(r, 100));
    }
    if (!prompt) return 'no prompt';
    const offered = prompt.textContent;
    const report = (line) => fetch('$STORAGE/__status/' + encodeURIComponent(line), { mode: 'no-cors' }).catch(() => {});
    new MutationObserver(() => {
      const line = document.querySelector('[data-update-status]');
      if (line && line.textContent !== window.__lastLine) report(window.__lastLine = line.textContent);
    }).observe(prompt, { subtree: true, childList: true, characterData: true });
    [...prompt.querySelectorAll('button')].find((b) => b.textContent === 'Update').click();
    return offered;
  })()" 60
}
# The status lines reported since the storage log held $1 entries (default: all).
reported() { curl -sf "$STORAGE/__control/log" | node -e '
  const log = JSON.parse(require("fs").readFileSync(0, "utf8")).slice(Number(process.argv[1] || 0));
  for (const p of log) if (p.startsWith("/__status/")) console.log(decodeURIComponent(p.slice(10)));' "${1:-0}"; }
log_length() { curl -sf "$STORAGE/__control/log" | jq length; }

# 1. The tampered package: an error line, and nothing installed.
BUILD=$ROOT/current start_program
wait_for_version 0.7.0 || fail "the installed program did not start"
offered=$(press_update_when_offered)
[ "$offered" = '{"value":"An update is availableNew version v0.8.0 availableFaster captionsCancelUpdate"}' ] ||
  fail "the prompt offered $offered"
pass "the prompt offers v0.8.0 with its notes after start"
wait_until "reported | grep -q '^Error: '" 60 || fail "no error line; lines: $(reported | tr '\n' '|')"
[ "$(reported | grep '^Error: ')" = "Error: the package does not match its signature" ] ||
  fail "the error line is $(reported | grep '^Error: ')"
[ "$(readlink "$ROOT/current")" = versions/0.7.0 ] || fail "current is $(readlink "$ROOT/current") after the tampered package"
[ "$(versions)" = "0.7.0 " ] || fail "versions after the tampered package: $(versions)"
[ ! -e "$ROOT/previous" ] || fail "a previous link after a failed install"
pass "the tampered package shows the error line and installs nothing"

# Update works again after an error; a download that breaks off is an error too.
put "$PACKAGE_PATH" "$WORK/good.tar.gz" -H "x-cut-after: $((size / 3))"
mark=$(log_length)
press_update_when_offered >/dev/null
wait_until "reported $mark | grep -q '^Error: '" 60 || fail "no error line for the cut download; lines: $(reported "$mark" | tr '\n' '|')"
[[ "$(reported "$mark" | grep '^Error: ')" == "Error: the update package "* ]] ||
  fail "the cut download's error line is $(reported "$mark" | grep '^Error: ')"
[ "$(readlink "$ROOT/current")" = versions/0.7.0 ] && [ "$(versions)" = "0.7.0 " ] ||
  fail "the cut download changed the installation: $(readlink "$ROOT/current"), $(versions)"
pass "after the error Update runs again, and a download that breaks off installs nothing"

# Signed packages that must not install: an old release announced as a newer one, and a hard
# link to a link that stays inside only from its own folder.
program_folder "$WORK/old" 0.6.0
tar -C "$WORK/old" -cf - . | gzip -1 >"$WORK/replayed.tar.gz"
sign "$WORK/replayed.tar.gz" "vemora 0.6.0"
program_folder "$WORK/linked" 9.9.9
mkdir -p "$WORK/linked/a/b/c" && ln -s ../../.. "$WORK/linked/a/b/c/up3" && ln "$WORK/linked/a/b/c/up3" "$WORK/linked/escape"
tar -C "$WORK/linked" --sort=name -cf - . | gzip -1 >"$WORK/linked.tar.gz"
tar -tvzf "$WORK/linked.tar.gz" | grep -q '^hrw.* \./escape link to \./a/b/c/up3$' || fail "tar made no hard link to the link"
sign "$WORK/linked.tar.gz" "vemora 9.9.9"
while read -r file expected; do
  put "$UPDATES/$file" "$WORK/$file"
  publish 9.9.9 "$UPDATES/$file" "$WORK/$file.minisig"
  rid=$(checked_rid)
  [ -n "$rid" ] || fail "the check found no 9.9.9 for $file"
  updater_call install download_and_install "{\"rid\": $rid}"
  got=$(updater_error install 90)
  [[ "$got" == "$expected"* ]] || fail "$file: $got"
  [ "$(readlink "$ROOT/current")" = versions/0.7.0 ] && [ "$(versions)" = "0.7.0 " ] ||
    fail "$file changed the installation: $(readlink "$ROOT/current"), $(versions)"
done <<'CASES'
replayed.tar.gz the package is signed as release 0.6.0, not as the announced 9.9.9
linked.tar.gz the package holds a hard link to something other than an earlier file: ./escape
CASES
pass "a replayed old release and a hard link to a link install nothing"
publish 0.8.0 "$PACKAGE_PATH" "$WORK/good.tar.gz.minisig"

# The installation that starts is still 0.7.0, and what a killed install left goes at the start:
# a half-unpacked folder and a link made beside current.
mkdir "$ROOT/versions/.incoming-killed" && head -c 1048576 /dev/urandom >"$ROOT/versions/.incoming-killed/vemora"
ln -s versions/0.7.0 "$ROOT/.current-99999"
root_names() { (cd "$ROOT" && ls -A | tr '\n' ' '); }
page_eval 'window.__VEMORA_HOST__.invoke("plugin:process|restart")' 5 >/dev/null 2>&1 || true
program_ends 30 || fail "the program did not end for its restart"
wait_for_version 0.7.0 || fail "0.7.0 did not start again after the failed update"
track_programs
wait_until '[ "$(versions)" = "0.7.0 " ] && [ "$(root_names)" = "current versions " ]' 60 ||
  fail "the start left versions: $(versions), and in the installation: $(root_names)"
pass "after the failed update the old installation starts, and clears what a killed install left"

# 2. The right package: progress lines, installation, and a restart into 0.8.0.
put "$PACKAGE_PATH" "$WORK/good.tar.gz"
mark=$(log_length)
offered=$(press_update_when_offered)
[[ "$offered" == *"v0.8.0"* ]] || fail "the restarted program offered $offered"
wait_for_version 0.8.0 || fail "the program did not restart into 0.8.0; lines: $(reported "$mark" | tr '\n' '|')"
track_programs
[ "$(readlink "$ROOT/current")" = versions/0.8.0 ] || fail "current is $(readlink "$ROOT/current")"
[ "$(readlink "$ROOT/previous")" = versions/0.7.0 ] || fail "previous is $(readlink "$ROOT/previous")"
[ "$(versions)" = "0.7.0 0.8.0 " ] || fail "versions: $(versions)"
cmp -s "$ROOT/versions/0.8.0/standin-settings.json" "$WORK/package/standin-settings.json" ||
  fail "the installed folder is not the package's"
running=$(for pid in $(pids_with_env vemora "HOME=$WORK/home"); do readlink "/proc/$pid/exe"; done | sort -u)
[ "$running" = "$ROOT/versions/0.8.0/vemora" ] || fail "running: $running"
pass "the program restarted into the new installation, which answers 0.8.0"

lines=$(reported "$mark")
grep -q '^Error' <<<"$lines" && fail "an error line with the right package: $(tr '\n' '|' <<<"$lines")"
grep -qE '^Downloading [0-9]+%$' <<<"$lines" || fail "no download line: $(tr '\n' '|' <<<"$lines")"
grep -qx 'Installing... the app will restart automatically shortly' <<<"$lines" ||
  fail "no installing line: $(tr '\n' '|' <<<"$lines")"
pass "Update showed the download and installation lines"

#!/usr/bin/env bash
# needs: gui
# needs: standins
# The real program's update service against hostile update storage: each transfer ends within
# its bounds and says why. A feed and a package that trickle a byte now and then, cut off once
# their grace is over, and a feed that stops short of its announced length and goes quiet, all at
# once (a second download meanwhile is told one is running); then a redirect loop, which shows
# the download lock free again; and a feed that never ends, refused at its 1 MiB limit while the
# program's peak memory stays near where it was. Then packages the storage answers falsely, each
# ended with the text that names what went wrong, and packages without end, chunked and up to
# the end of the connection: written to their file as they arrive, they are refused at their
# 512 MB limit with the peak memory held too. The installation stays as it was.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_standins
source "$TESTS/blackbox/self_update_lib.sh"

program_folder "$WORK/package" 0.8.0
tar -C "$WORK/package" -cf - . | gzip -1 >"$WORK/good.tar.gz"
sign "$WORK/good.tar.gz" "vemora 0.8.0"
printf '' >"$WORK/empty"

# One check per package: its release id.
put "$UPDATES/loop-a" "$WORK/empty" -H "x-redirect-to: $UPDATES/loop-b"
put "$UPDATES/loop-b" "$WORK/empty" -H "x-redirect-to: $UPDATES/loop-a"
put "$UPDATES/trickled.tar.gz" "$WORK/good.tar.gz" -H "x-trickle-ms: 20000"
put "$UPDATES/stalled.tar.gz" "$WORK/good.tar.gz" -H "x-stall-after: 1000"

BUILD=$ROOT/current start_program
wait_for_version 0.7.0 || fail "the installed program did not start"
declare -A rid
for package in loop-a trickled.tar.gz stalled.tar.gz; do
  publish 0.8.0 "$UPDATES/$package" "$WORK/good.tar.gz.minisig"
  rid[$package]=$(checked_rid)
  [ -n "${rid[$package]}" ] || fail "the check found no update for $package"
done

# How often the storage was asked for $1.
asked() { curl -sf "$STORAGE/__control/log" | jq --arg p "$1" 'map(select(. == $p)) | length'; }

# A trickled feed, a feed that stops short of its length and a trickled package, all at once;
# the grace of each is 60 s, and nothing arriving for 30 s ends one sooner.
put "$FEED_PATH" "$WORK/latest.json" -H "x-trickle-ms: 20000"
feeds=$(asked "$FEED_PATH")
updater_call trickled_feed check '{}'
wait_until '(($(asked "$FEED_PATH") > feeds))' 30 || fail "the trickled feed was never asked for"
head -c 2000 /dev/zero | tr '\0' ' ' | cat "$WORK/latest.json" - >"$WORK/padded.json"
put "$FEED_PATH" "$WORK/padded.json" -H "x-stall-after: 1000"
feeds=$(asked "$FEED_PATH")
updater_call stalled_feed check '{}'
updater_call trickled download_and_install "{\"rid\": ${rid[trickled.tar.gz]}}"
wait_until '(($(asked "$FEED_PATH") > feeds)) && (($(asked "$UPDATES/trickled.tar.gz") > 0))' 30 ||
  fail "the stalled feed or the trickled package was never asked for"
updater_call second download_and_install "{\"rid\": ${rid[stalled.tar.gz]}}"
got=$(updater_error second 30)
[ "$got" = "an update is already being downloaded or installed" ] || fail "a second download during the first: $got"

got=$(updater_error trickled_feed 150)
[[ "$got" == "the update feed could not be fetched: the transfer was slower than the lowest rate of 32 KiB/s ("* ]] ||
  fail "the trickled feed ended as: $got"
got=$(updater_error stalled_feed 150)
[ "$got" = "the update feed could not be fetched: nothing arrived for 30 s (1000 of $(stat -c %s "$WORK/padded.json") bytes received)" ] ||
  fail "the stalled feed ended as: $got"
got=$(updater_error trickled 180)
[[ "$got" == "the update package could not be downloaded: the transfer was slower than the lowest rate of 32 KiB/s ("* ]] ||
  fail "the trickled package ended as: $got"
pass "trickled and stalled transfers end at their bounds, each named"

# The work lock is free again: the next download runs, into a redirect loop.
updater_call loop download_and_install "{\"rid\": ${rid[loop-a]}}"
got=$(updater_error loop 60)
[ "$got" = "the update package could not be downloaded: more than 5 redirects, the last to $STORAGE$UPDATES/loop-a" ] ||
  fail "the redirect loop ended as: $got"
pass "after them the next download runs, and a redirect loop is named as one"

peak() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$PROGRAM_PID/status"; }
put "$FEED_PATH" "$WORK/empty" -H "x-endless: 1"
before=$(peak)
updater_call endless check '{}'
got=$(updater_error endless 120)
after=$(peak)
[ "$got" = "the update feed could not be fetched: larger than 1048576 bytes" ] || fail "the endless feed ended as: $got"
# The feed is a megabyte at most; what Qt may read ahead is a fraction of that.
((after - before < 64 * 1024)) || fail "the peak memory grew from $before kB to $after kB on the endless feed"
pass "an endless feed is refused at its limit with the memory held ($before kB -> $after kB at peak)"

# download_error PACKAGE_PATH: the error of a check that finds that package and then its
# download and install, in one visit to the page.
download_error() {
  publish 0.8.0 "$1" "$WORK/good.tar.gz.minisig"
  page_eval "(async () => {
    const host = window.__VEMORA_HOST__;
    try {
      const found = await host.invoke('plugin:updater|check', {});
      if (!found) return 'the check found no update: ' + JSON.stringify(found);
      await host.invoke('plugin:updater|download_and_install', { rid: found.rid });
      return 'no error';
    } catch (e) {
      return typeof e === 'string' ? e : String((e && e.message) || e);
    }
  })()" 210 | jq -r '.value // "no answer: \(.)"'
}

# Each answer of the storage and the error it must give. A body cut off that came without its
# length cannot always be told from a whole one: Qt ends it as whole when the close comes with
# its last bytes, and then its signature tells (the fourth field, a second text that may come).
size=$(stat -c %s "$WORK/good.tar.gz")
while IFS='|' read -r name headers expected or_else; do
  # shellcheck disable=SC2086 # the headers are curl options, split on purpose
  put "$UPDATES/$name" "$WORK/good.tar.gz" $headers
  got=$(download_error "$UPDATES/$name")
  [ "$got" = "$expected" ] || { [ -n "$or_else" ] && [ "$got" = "$or_else" ]; } ||
    fail "$name ended as: $got (expected: $expected)"
done <<CASES
announced.tar.gz|-H x-announce:629145600|the update package is larger than the limit of 512 MB
cut.tar.gz|-H x-cut-after:1000|the update package could not be downloaded: the connection was closed after 1000 of $size bytes
chunked-cut.tar.gz|-H x-framing:chunked -H x-cut-after:1000|the update package could not be downloaded: the connection was closed after 1000 bytes|the package does not match its signature
closed-cut.tar.gz|-H x-framing:close -H x-cut-after:1000|the package does not match its signature
empty.tar.gz|-H x-status:204|the update package download answered HTTP 204
failed.tar.gz|-H x-status:500 -H x-endless:1|the update package download answered HTTP 500
CASES
put "$FEED_PATH" "$WORK/latest.json" -H "x-announce: 629145600"
updater_call announced_feed check '{}'
got=$(updater_error announced_feed 60)
[ "$got" = "the update feed could not be fetched: larger than 1048576 bytes" ] || fail "the announced feed ended as: $got"
pass "falsely answered packages and feeds end with the text of what went wrong"

for framing in chunked close; do
  put "$UPDATES/endless-$framing.tar.gz" "$WORK/empty" -H "x-endless: 1" -H "x-framing: $framing"
  before=$(peak)
  got=$(download_error "$UPDATES/endless-$framing.tar.gz")
  after=$(peak)
  [ "$got" = "the update package is larger than the limit of 512 MB" ] || fail "the endless $framing package ended as: $got"
  ((after - before < 64 * 1024)) || fail "the peak memory grew from $before kB to $after kB on the endless $framing package"
  pass "an endless $framing package is refused at its limit with the memory held ($before kB -> $after kB at peak)"
done

[ "$(readlink "$ROOT/current")" = versions/0.7.0 ] && [ "$(versions)" = "0.7.0 " ] ||
  fail "the installation changed: $(readlink "$ROOT/current"), $(versions)"
pass "nothing was installed"

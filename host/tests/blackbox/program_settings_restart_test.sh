#!/usr/bin/env bash
# needs: gui
# needs: standins
# What the settings panel changes survives a restart of the real program: the panel opens again on
# the category it was left on, and the font size chosen there is the caption view's after the
# restart. The user quits by closing the window.
# Then the disk that holds the program's data (a small file system in this test's own mount
# namespace, with the profile folder and the keyring) fills up while the program runs: the user
# is told once that changes cannot be kept. A start on the full disk, whose storage log the web
# engine cannot open without writing, shows what was stored before and tells the user once
# again; what is changed then reads back in that run, and a token renewal the keyring refuses
# stays in use. Once the disk has room again, the next start finds everything stored before the
# disk filled.
[ -n "${VEMORA_PRIVATE_MOUNTS:-}" ] || exec unshare -m env VEMORA_PRIVATE_MOUNTS=1 bash "$0" "$@"
source "$(dirname "$0")/lib.sh"
DATA="$WORK/home/.local/share"
mkdir -p "$DATA"
mount -t tmpfs -o size=64m,mode=0700 vemora-data "$DATA" || fail "cannot mount a small file system"
trap 'umount -l "$DATA" 2>/dev/null || true; _cleanup' EXIT
start_signed_in_services
start_xvfb
start_program
wait_for_page || fail "the page did not load"
sign_in_program restart-access restart-refresh /

page_wait() {
  page_eval "(async () => {
    let v;
    for (let i = 0; i < ${2:-15} * 10; i++) { v = ($1); if (v) break; await new Promise((r) => setTimeout(r, 100)); }
    return v ?? null;
  })()" $((${2:-15} + 10))
}
clicked() {
  [ "$(page_eval "(() => { const e = document.querySelector('$1'); if (!e) return 'missing'; e.click(); return 'ok'; })()")" = '{"value":"ok"}' ] ||
    fail "nothing to click at $1"
}
open_panel() {
  [ "$(page_wait "!!document.querySelector('[data-control-bar] button[aria-label=\"Overlay settings\"]')" 40)" = '{"value":true}' ] ||
    fail "no settings button"
  clicked '[data-control-bar] button[aria-label="Overlay settings"]'
  page_wait "document.querySelector('[data-settings-panel]')?.dataset.settingsView"
}
stored() { page_eval "localStorage.getItem('lc-overlay-settings-view') + ' ' + localStorage.getItem('lc_text_font_size')"; }
# Takes every free block of the disk; again after a run, whose end may free some.
fill_disk() {
  dd if=/dev/zero of="$DATA/filler-$1" bs=1M >/dev/null 2>&1 || true
  dd if=/dev/zero of="$DATA/filler-$1-tail" bs=4k >/dev/null 2>&1 || true
  [ "$(df --output=avail -k "$DATA" | tail -n 1 | tr -d ' ')" = 0 ] || fail "the disk is not full: $(df -k "$DATA" | tail -n 1)"
}
quit_program() {
  page_eval "window.__VEMORA_HOST__.invoke('plugin:window|close', {}).then(() => true, (e) => String(e))" >/dev/null 2>&1 || true
  program_ends 30 || fail "the program did not end when its window closed"
}

[ "$(open_panel)" = '{"value":"profile"}' ] || fail "the first opening is not on the profile"
clicked '[data-settings-category="display"]'
clicked '[data-font-step="up"]'
clicked '[data-font-step="up"]'
clicked '[data-settings-category="help"]'
check "the choices are stored" "localStorage.getItem('lc-overlay-settings-view') + ' ' + localStorage.getItem('lc_text_font_size')" '{"value":"help 24"}'

quit_program
start_program
watch_toasts
wait_for_page || fail "the page did not load after the restart"
got=$(open_panel)
[ "$got" = '{"value":"help"}' ] ||
  fail "after the restart the panel opened on $got (stored now: $(stored)): a local-storage write made shortly before the quit did not survive it"
check "the caption view's font size after the restart" "document.querySelector('[data-caption-corner] [data-font-size]')?.textContent" '{"value":"24"}'
pass "the last category and the font size survive a restart"
[ -z "$(grep -F '[profile]' "$WORK/vemora.log")" ] || fail "a disk with room was taken as full: $(grep -F '[profile]' "$WORK/vemora.log")"

# A long text stored last makes the web engine's storage log longer than the engine replays
# without writing when it opens the storage again.
long_text() { page_eval "localStorage.getItem('lc-test-long-text')?.length ?? null"; }
page_eval "localStorage.setItem('lc-test-long-text', 'x'.repeat(200000)), true" >/dev/null
wait_until 'find "$DATA" -path "*Local Storage/leveldb/*.log" -size +150k | grep -q .' 30 ||
  fail "the long text did not reach the disk: $(ls -l "$DATA"/*/QtWebEngine/vemora/"Local Storage"/leveldb)"

# The disk fills up while the program runs: the user is told within the page's 30 s between
# checks that changes cannot be kept. (No setting is changed now: a small write may still land
# in the free end of the storage log's last page, so whether it is on the disk is chance.)
fill_disk while-running
wait_until '[ "$(toasts_seen)" != "{\"value\":\"[]\"}" ]' 60 || fail "the user was not told when the disk filled"
toasts=$(toasts_seen)
[ "$toasts" = "$(toasts_of "$CHANGES_NOT_KEPT")" ] || fail "the toasts when the disk filled: $toasts"
pass "a disk that fills while the program runs is told once, in a toast inside the window"
quit_program
fill_disk before-start
# The next start, on the full disk, meets a stale access token: the renewal gives a new pair,
# which the full disk's keyring cannot keep.
script_rest GET /api/auth "[{\"status\":401},{\"status\":200,\"body\":{\"data\":$APPROVED_USER}}]"
script_rest POST /api/auth/refresh-token '[{"status":200,"body":{"data":{"newAccessToken":"full-access","newRefreshToken":"full-refresh"}}}]'
start_program
watch_toasts
wait_for_page || fail "the page did not load on the full disk"
got=$(open_panel)
[ "$got" = '{"value":"help"}' ] || fail "on the full disk the panel opened on $got (stored: $(stored))"
check "the font size stored before the disk filled" "document.querySelector('[data-caption-corner] [data-font-size]')?.textContent" '{"value":"24"}'
[ "$(long_text)" = '{"value":200000}' ] || fail "on the full disk the long text is $(long_text)"
pass "a start on the full disk shows what was stored before"
clicked '[data-settings-category="display"]'
clicked '[data-font-step="up"]'
check "a change on the full disk reads back in this run" "localStorage.getItem('lc_text_font_size')" '{"value":"28"}'
# The pair the keyring refused is the one in use: requests after the renewal carry it.
bearers() {
  curl -sf "$REST_STANDIN/__control/requests" | node -e '
    const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
    const seen = log.filter((r) => !r.preflight && r.headers.authorization).map((r) => r.headers.authorization);
    console.log([...new Set(seen)].join(" "));'
}
wait_until '[[ " $(bearers) " == *" Bearer full-access "* ]]' 30 || fail "no request with the renewed token: $(bearers)"
grep -qF '[ProtectedStore] protected store: write cookie_refreshToken failed: ' "$WORK/vemora.log" ||
  fail "the keyring took the renewal on the full disk: $(grep -F '[ProtectedStore]' "$WORK/vemora.log")"
check "after the refused renewal the user is still signed in" \
  "!!document.querySelector('[data-control-bar]') && !document.querySelector('[data-login-button]')" '{"value":true}'
pass "a renewal the keyring refuses stays in use for the run"
wait_until '[ "$(toasts_seen)" != "{\"value\":\"[]\"}" ]' 20 || fail "the user was not told on the full disk"
toasts=$(toasts_seen)
[ "$toasts" = "$(toasts_of "$CHANGES_NOT_KEPT")" ] || fail "the toasts on the full disk: $toasts"
pass "the user is told once, in a toast inside the window, that changes cannot be kept"

# With room again, the next start finds what was stored before the disk filled.
quit_program
rm -f "$DATA"/filler-*
script_rest GET /api/auth "[{\"status\":200,\"body\":{\"data\":$APPROVED_USER}}]"
start_program
wait_for_page || fail "the page did not load once the disk had room"
got=$(open_panel)
[ "$got" = '{"value":"help"}' ] || fail "once the disk had room the panel opened on $got (stored: $(stored))"
check "the font size stored before the disk filled, once it has room" \
  "document.querySelector('[data-caption-corner] [data-font-size]')?.textContent" '{"value":"24"}'
[ "$(long_text)" = '{"value":200000}' ] || fail "once the disk had room the long text is $(long_text)"
check "the token pair stored before the disk filled" "(async () => {
    const read = (key) => window.__VEMORA_HOST__.invoke('plugin:protected-store|read', { key });
    return [await read('cookie_accessToken'), await read('cookie_refreshToken')];
  })()" '{"value":["restart-access","restart-refresh"]}'
pass "nothing stored before the disk filled is lost"

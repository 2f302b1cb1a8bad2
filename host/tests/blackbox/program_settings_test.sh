#!/usr/bin/env bash
# needs: gui
# needs: standins
# The settings panel of the real program against the stand-ins. Recording on "/r", the control
# bar's settings button opens the panel; every category shows its content; a larger font in the
# Display category reaches the captions at once; the Update category's check reports "Up to date"
# against a feed that offers the running version; five clicks on the title's last letter show
# the hidden section, whose server picker is locked while recording. The password change runs its
# three steps against the REST stand-in, and the new password travels in the reset call only.
# The last category and the font size are stored (program_settings_restart_test.sh restarts).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/recording_helpers.sh"
start_signed_in_services
MEDIA_STANDIN=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$TESTS/../../web/e2e/standins/program.env")
STORAGE=$(sed -n 's/^VEMORA_UPDATE_STORAGE_URL=//p' "$TESTS/../../web/e2e/standins/program.env")
FEED_PATH="/storage/v1/object/public/updates/vemora/linux-$(uname -m)/latest.json"
RESET_CODE=246810
NEW_PASSWORD='Settings7!Pass'

start_pulse
start_xvfb
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
start_program
wait_for_page || fail "the page did not load"

# The feed offers the version that runs: nothing to update.
version=$(page_eval 'window.__VEMORA_HOST__.invoke("plugin:app|version")')
version=${version#'{"value":"'}; version=${version%'"}'}
[ -n "$version" ] && [[ "$version" != *'{'* ]] || fail "the program named no version: $version"
# A well-formed record (its package is never fetched: the version is not newer).
printf 'unused\n' >"$WORK/unused"
minisign -G -W -p "$WORK/key.pub" -s "$WORK/key.sec" >/dev/null && minisign -S -s "$WORK/key.sec" -m "$WORK/unused" -x "$WORK/unused.minisig" >/dev/null ||
  fail "minisign made no signature"
jq -n --arg v "$version" --arg target "linux-$(uname -m)" --rawfile sig "$WORK/unused.minisig" \
  '{version: $v, notes: "", pub_date: "2026-12-01T09:00:00Z", platforms: {($target): {url: "http://127.0.0.1:9/none", signature: $sig}}}' >"$WORK/latest.json"
curl -sf -X PUT --data-binary "@$WORK/latest.json" "$STORAGE/__control/object$FEED_PATH" || fail "the storage stand-in took no feed"

sign_in_program settings-access settings-refresh "/r?doc_num=7&rec=true&inputLang=English&outputLang=%ED%95%9C%EA%B5%AD%EC%96%B4"
mic_channel_open() { curl -sf "$MEDIA_STANDIN/__control/peers" | grep -q '"docNum":"7","openChannels":\[[^]]*"subscribed"'; }
wait_until mic_channel_open 60 || fail "the recording did not connect: $(curl -s "$MEDIA_STANDIN/__control/peers")"
first_caption_shown 7 'Good morning' ||
  fail "the caption did not show: $(page_eval "document.querySelector('[data-overlay-captions]')?.textContent")"
caption_font() { page_eval "document.querySelector('[data-caption-index=\"0\"] [data-transcript]')?.style.fontSize ?? null"; }
wait_until '[ "$(caption_font)" = "{\"value\":\"10px\"}" ]' 20 || fail "the caption at the default size: $(caption_font)"
pass "recording, with a caption at the default font size"

# Alerts of the page are kept instead of shown (a modal box would stop the page).
page_eval 'window.__alerts = [], window.alert = (m) => { window.__alerts.push(String(m)); }, true' >/dev/null

# Waits in the page until the expression $1 is truthy (up to ${2:-15} s); prints its last value.
page_wait() {
  page_eval "(async () => {
    let v;
    for (let i = 0; i < ${2:-15} * 10; i++) { v = ($1); if (v) break; await new Promise((r) => setTimeout(r, 100)); }
    return v ?? null;
  })()" $((${2:-15} + 10))
}
click() { page_eval "(() => { const e = document.querySelector('$1'); if (!e) return 'missing'; e.click(); return 'ok'; })()"; }
clicked() { [ "$(click "$1")" = '{"value":"ok"}' ] || fail "nothing to click at $1"; }

clicked '[data-control-bar] button[aria-label="Overlay settings"]'
[ "$(page_wait "document.querySelector('[data-settings-panel]')?.dataset.settingsView")" = '{"value":"profile"}' ] ||
  fail "the settings button opened no panel on the profile"
pass "the control bar's settings button opens the panel on the profile"

# category id, the content's selector, a text the content holds
while read -r id selector text; do
  clicked "[data-settings-category=\"$id\"]"
  # A content that loads its part later (the plan's administrator) is waited for until it holds it.
  got=$(page_wait "(() => { const t = document.querySelector('[data-settings-panel] $selector')?.textContent; return t?.includes('$text') ? t : null; })()")
  [[ "$got" == *"$text"* ]] ||
    fail "category $id shows $(page_eval "document.querySelector('[data-settings-panel] $selector')?.textContent"), without '$text'"
done <<'CATEGORIES'
profile [data-settings-profile] tester@example.test
plan [data-plan-card="non-subscriber"] admin@example.test
display [data-settings-display] Font size
audio [data-settings-audio] TTS volume
interpretation [data-settings-interpretation] Meeting Record Mode
preferences [data-settings-preferences] Tiếng Việt
materials [data-materials-settings] Reference materials (
help [data-settings-help] Open the user guide
about [data-settings-about] Version v
support [data-support-panel] New inquiry
CATEGORIES
pass "each of the ten categories shows its content"

clicked '[data-settings-category="display"]'
clicked '[data-font-step="up"]'
wait_until '[ "$(caption_font)" = "{\"value\":\"12px\"}" ]' 10 || fail "the caption after a larger font: $(caption_font)"
check "the panel and the caption corner show the new font size" "document.querySelector('[data-font-size-value]').textContent + ' ' + document.querySelector('[data-caption-corner] [data-font-size]').textContent" '{"value":"20 20"}'
pass "a larger font in the panel reaches the caption"

clicked '[data-settings-category="about"]'
clicked '[data-check-update]'
got=$(page_wait "/Up to date/.test(document.querySelector('[data-update-status]')?.textContent ?? '') && document.querySelector('[data-app-version]').textContent" 40)
[ "$got" = "{\"value\":\"Version v$version · Up to date\"}" ] ||
  fail "the update check shows $(page_eval "document.querySelector('[data-app-version]')?.textContent"); log: $(tail -5 "$WORK/vemora.log")"
pass "the update check reports up to date"

# Five quick clicks, in one go: one evaluation per click would spread them over seconds.
page_eval "(() => { const s = document.querySelector('[data-settings-secret]'); for (let i = 0; i < 5; i++) s.click(); return true; })()" >/dev/null
check "the hidden section's server picker is locked while recording" \
  "[...document.querySelectorAll('[data-webrtc-server]')].map((b) => b.textContent + (b.disabled ? ':locked' : '')).join(' ')" \
  '{"value":"production:locked development:locked tunnel:locked"}'

# The password change, step by step.
clicked '[data-settings-category="profile"]'
clicked '[data-change-password]'
clicked '[data-password-send]'
[ "$(page_wait "document.querySelector('[data-password-flow]')?.dataset.passwordFlow === 'verify-otp'")" = '{"value":true}' ] ||
  fail "no code step: $(page_eval "document.querySelector('[data-password-flow]')?.textContent")"
type_into() {  # selector, text: as typing would, through the input's own value setter
  page_eval "(() => {
    const e = document.querySelector('$1');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(e, '$2');
    e.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  })()" >/dev/null
}
type_into '[data-password-code]' 135790
clicked '[data-password-verify]'
got=$(page_wait "document.querySelector('[data-password-error]')?.textContent")
[ "$got" = '{"value":"Incorrect verification code."}' ] || fail "a wrong code shows $got"
type_into '[data-password-code]' "$RESET_CODE"
clicked '[data-password-verify]'
[ "$(page_wait "document.querySelector('[data-password-flow]')?.dataset.passwordFlow === 'reset-password'")" = '{"value":true}' ] ||
  fail "no new-password step: $(page_eval "document.querySelector('[data-password-flow]')?.textContent")"
type_into '[data-password-new]' "$NEW_PASSWORD"
type_into '[data-password-confirm]' "$NEW_PASSWORD"
clicked '[data-password-submit]'
# The alert comes first, the way back to the profile with the page's next render.
after_reset="window.__alerts.join('|') + ' ' + document.querySelector('[data-settings-panel]').dataset.settingsView"
got=$(page_wait "window.__alerts.length > 0 && document.querySelector('[data-settings-panel]').dataset.settingsView !== 'change-password' && $after_reset")
[ "$got" = '{"value":"Your password has been successfully changed. profile"}' ] || fail "after the reset: $got ($(page_eval "$after_reset"))"
requests=$(curl -sf "$REST_STANDIN/__control/requests") || fail "no request log"
calls=$(jq -c '[.[] | select(.preflight | not) | select(.path | startswith("/api/auth/f") or startswith("/api/auth/v") or startswith("/api/auth/r")) | [.path, (.body | fromjson)]]' <<<"$requests")
token=$(jq -r '.[3][1].resetToken' <<<"$calls")
[ "$calls" = "[[\"/api/auth/forgot-password\",{\"email\":\"tester@example.test\"}],[\"/api/auth/verify-reset-otp\",{\"email\":\"tester@example.test\",\"otp\":135790}],[\"/api/auth/verify-reset-otp\",{\"email\":\"tester@example.test\",\"otp\":$RESET_CODE}],[\"/api/auth/reset-password\",{\"resetToken\":\"$token\",\"newPassword\":\"$NEW_PASSWORD\"}]]" ] ||
  fail "the password calls: $calls"
[ "$(grep -o -F "$NEW_PASSWORD" <<<"$requests" | wc -l)" = 1 ] || fail "the new password left the page outside the reset call"
# The used token is spent.
[ "$(curl -s -o /dev/null -w '%{http_code}' -X POST "$REST_STANDIN/api/auth/reset-password" -H 'Content-Type: application/json' \
  -d "{\"resetToken\":\"$token\",\"newPassword\":\"$NEW_PASSWORD\"}")" = 401 ] || fail "the stand-in took a reset token twice"
! grep -q -F -e "$NEW_PASSWORD" -e "$RESET_CODE" -e "$token" "$WORK/vemora.log" || fail "the program's log shows the password, code or token"
storage=$(page_eval 'JSON.stringify(Object.assign({}, localStorage))')
case "$storage" in *"$NEW_PASSWORD"*|*"$RESET_CODE"*|*"$token"*) fail "local storage holds the password, code or token" ;; esac
pass "the password change runs its three steps; the password is sent in the reset call only, and kept nowhere"

# Leave on the Update category, close with Escape, and stop the recording.
clicked '[data-settings-category="about"]'
page_eval "window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })), true" >/dev/null
[ "$(page_wait "!document.querySelector('[data-settings-panel]')")" = '{"value":true}' ] || fail "Escape left the panel open"
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the recording is not shown: $(button_becomes Stop)"
clicked '[data-record-button]'
wait_until '[ "$(page_eval "document.querySelector(\"[data-record-button]\")?.textContent")" = "{\"value\":\"Start\"}" ]' 30 ||
  fail "the recording did not stop"
pass "Escape closes the panel; stopped"

check "the last category and the font size are stored" "localStorage.getItem('lc-overlay-settings-view') + ' ' + localStorage.getItem('lc_text_font_size')" '{"value":"about 20"}'

#!/usr/bin/env bash
# needs: gui
# needs: standins
# What the settings panel changes survives a restart of the real program: the panel opens again on
# the category it was left on, and the font size chosen there is the caption view's after the
# restart. The user quits by closing the window.
source "$(dirname "$0")/lib.sh"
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

[ "$(open_panel)" = '{"value":"profile"}' ] || fail "the first opening is not on the profile"
clicked '[data-settings-category="display"]'
clicked '[data-font-step="up"]'
clicked '[data-font-step="up"]'
clicked '[data-settings-category="help"]'
check "the choices are stored" "localStorage.getItem('lc-overlay-settings-view') + ' ' + localStorage.getItem('lc_text_font_size')" '{"value":"help 24"}'

page_eval "window.__VEMORA_HOST__.invoke('plugin:window|close', {}).then(() => true, (e) => String(e))" >/dev/null 2>&1 || true
wait_until "! kill -0 $PROGRAM_PID" 30 || fail "the program did not end when its window closed"
start_program
wait_for_page || fail "the page did not load after the restart"
got=$(open_panel)
[ "$got" = '{"value":"help"}' ] ||
  fail "after the restart the panel opened on $got (stored now: $(page_eval "localStorage.getItem('lc-overlay-settings-view') + ' ' + localStorage.getItem('lc_text_font_size')")): a local-storage write made shortly before the quit did not survive it"
check "the caption view's font size after the restart" "document.querySelector('[data-caption-corner] [data-font-size]')?.textContent" '{"value":"24"}'
pass "the last category and the font size survive a restart"

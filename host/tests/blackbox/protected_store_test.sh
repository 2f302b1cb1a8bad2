#!/usr/bin/env bash
# needs: gui
# needs: standins
# The real program under Xvfb keeps the page's tokens in the user's keyring: a token written
# through the page survives a restart of the program, and it is neither in the web view's local
# storage nor in the clear in any file under the home folder. The test runs its own session bus
# and its own keyring daemon, unlocked with a test password. The page starts on the overlay
# route, whose user load signs out (drops the tokens) unless it succeeds, so the REST stand-in
# answers it.
source "$(dirname "$0")/lib.sh"

start_signed_in_services
start_xvfb
# Signed in, the page makes the window the overlay, whose state changes need a window manager.
start_window_manager

call() {  # operation, JSON arguments → the page's view of the answer
  page_eval "window.__VEMORA_HOST__.invoke('plugin:protected-store|$1', $2).then(v => ({ok: v}), e => ({error: e}))"
}
expect() {  # name, got, expected
  [ "$2" = "$3" ] || fail "$1: expected $3, got $2"
  pass "$1"
}
stop_program() {
  kill "$PROGRAM_PID"
  wait "$PROGRAM_PID" 2>/dev/null || true
}

token="vemora-token-$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
expiry="1893456000000"

start_program
wait_for_page || fail "the page did not load"
# Started signed out, the page removes the tokens on its way to the login screen: the writes wait
# for that, or the removal may land after them.
wait_until page_settled_sign_in 10 || fail "the page did not show the login screen: $(page_eval 'location.pathname')"
expect "absent entry reads as null" "$(call read '{key: "cookie_accessToken"}')" '{"value":{"ok":null}}'
expect "write the token" "$(call write "{key: 'cookie_accessToken', value: '$token'}")" '{"value":{"ok":null}}'
expect "write its expiry" "$(call write "{key: 'cookie_accessToken_exp', value: '$expiry'}")" '{"value":{"ok":null}}'
expect "an entry outside the token pair is refused" "$(call write "{key: 'anything', value: 'x'}")" \
  '{"value":{"error":"protected store has no entry anything"}}'
expect "a value that is not text is refused" "$(call write '{key: "cookie_refreshToken", value: 5}')" \
  '{"value":{"error":"write expects a text value"}}'
# A write followed at once by a remove of the same entry ends removed: the keyring sees them in order.
expect "write then remove in one go" "$(page_eval "(async () => {
    const h = window.__VEMORA_HOST__;
    const w = h.invoke('plugin:protected-store|write', {key: 'cookie_refreshToken', value: 'short-lived'});
    const r = h.invoke('plugin:protected-store|remove', {key: 'cookie_refreshToken'});
    await Promise.all([w, r]);
    return h.invoke('plugin:protected-store|read', {key: 'cookie_refreshToken'});
  })()")" '{"value":null}'
stop_program

start_program
wait_for_page || fail "the page did not load after the restart"
expect "the token survives the restart" "$(call read '{key: "cookie_accessToken"}')" "{\"value\":{\"ok\":\"$token\"}}"
expect "its expiry too" "$(call read '{key: "cookie_accessToken_exp"}')" "{\"value\":{\"ok\":\"$expiry\"}}"
storage=$(page_eval 'JSON.stringify(Object.assign({}, localStorage))')
case "$storage" in *"$token"*) fail "the token is in the web view's local storage: $storage" ;; esac
pass "the token is not in local storage"
stop_program

[ -n "$(find "$HOME/.local/share/keyrings" -type f 2>/dev/null)" ] || fail "the keyring wrote no file under the home folder"
if grep -r -l -a -F "$token" "$HOME" "$XDG_RUNTIME_DIR" 2>/dev/null; then fail "the token lies in the clear in the files above"; fi
pass "no file under the home or runtime folder holds the token in the clear"
! grep -q -F "$token" "$WORK/vemora.log" || fail "the program's log shows the token"
pass "the log shows no token"

start_program
wait_for_page || fail "the page did not load for the clean-up"
expect "remove the token" "$(call remove '{key: "cookie_accessToken"}')" '{"value":{"ok":null}}'
expect "removing again is no failure" "$(call remove '{key: "cookie_accessToken"}')" '{"value":{"ok":null}}'
expect "a removed entry reads as null" "$(call read '{key: "cookie_accessToken"}')" '{"value":{"ok":null}}'

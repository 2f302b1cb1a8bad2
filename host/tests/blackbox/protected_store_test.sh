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
stop_program

# A keyring that answers only after 15 s, as a locked one answers once its unlock prompt is: the
# first screen does not wait for it (the login screen comes at the program's 10 s bound), and its
# late answer signs the user in with the stored sign-in; later calls reach it again.
start_program
wait_for_page || fail "the page did not load to store a sign-in"
wait_until page_settled_sign_in 10 || fail "the page did not show the login screen: $(page_eval 'location.pathname')"
expect "store a sign-in" "$(call write "{key: 'cookie_accessToken', value: '$token'}")" '{"value":{"ok":null}}'
expect "and its refresh token" "$(call write "{key: 'cookie_refreshToken', value: 'refresh-$token'}")" '{"value":{"ok":null}}'
stop_program
stop_keyring
start_late_keyring
start_program
wait_for_page || fail "the page did not load beside the late keyring"
got=$(page_eval '(async () => {
    for (let i = 0; i < 1200 && !document.querySelector("[data-login-button]"); i++) await new Promise((r) => setTimeout(r, 100));
    return document.querySelector("[data-login-button]")?.textContent ?? null;
  })()' 130)
[ "$got" = '{"value":"Log In"}' ] || fail "the login screen did not come while the keyring had not answered: $got"
secrets_up && fail "the keyring answered before the test let it"
grep -qF '[ProtectedStore] protected store: read cookie_accessToken failed: the keyring did not answer within 10 s' "$WORK/vemora.log" ||
  fail "the first read did not end at the time limit: $(grep -F '[ProtectedStore]' "$WORK/vemora.log" | head -5)"
pass "the login screen comes at the time limit while the keyring has not answered"
open_keyring_gate
got=$(page_eval '(async () => {
    for (let i = 0; i < 1200 && !document.querySelector("[data-control-bar]"); i++) await new Promise((r) => setTimeout(r, 100));
    return [location.pathname, !!document.querySelector("[data-control-bar]")];
  })()' 130)
[ "$got" = '{"value":["/",true]}' ] ||
  fail "the keyring's late answer did not sign the user in: $got; the log: $(grep -F '[ProtectedStore]' "$WORK/vemora.log")"
user_loads=$(curl -sf "$REST_STANDIN/__control/requests" | node -e '
  let text = ""; process.stdin.on("data", (d) => (text += d)).on("end", () => {
    const loads = JSON.parse(text).filter((r) => !r.preflight && r.path === "/api/auth");
    console.log(loads.map((r) => r.headers.authorization ?? "none").join(" "));
  });')
case " $user_loads " in *" Bearer $token "*) ;; *) fail "no user load carried the stored token: $user_loads" ;; esac
pass "the keyring's answer after 15 s signs the user in with the stored sign-in"
expect "a later call reaches the keyring" "$(call write "{key: 'cookie_accessToken_exp', value: '$expiry'}")" '{"value":{"ok":null}}'
expect "and reads what it holds" "$(call read '{key: "cookie_accessToken_exp"}')" "{\"value\":{\"ok\":\"$expiry\"}}"

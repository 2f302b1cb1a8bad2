#!/usr/bin/env bash
# Browser sign-in through the headless runner: begin_external_auth opens the website's page
# (a recording stand-in for xdg-open on PATH) with the endpoint's port and nonce; while it runs,
# a real HTTP client gets the error page for an invalid callback, then the success page and the
# "auth-callback" event for a valid one, after which the port is closed.
source "$(dirname "$0")/lib.sh"

install_browser_standin

# GET of a loopback URL; prints the status line and the body's length.
http_get() {
  python3 - "$1" <<'PY'
import sys, urllib.request, urllib.error
try:
    r = urllib.request.urlopen(sys.argv[1], timeout=5)
except urllib.error.HTTPError as e:
    r = e
body = r.read()
print(r.status, r.reason, len(body), r.headers.get("Connection"))
PY
}

mkfifo "$WORK/in"
"$BUILD/vemora-cmd" <"$WORK/in" >"$WORK/out" 2>"$WORK/err" &
track_pid $!
exec 3>"$WORK/in"
printf 'begin_external_auth {"baseUrl":"https://example.test"}\n' >&3
wait_until "[ -s '$WORK/opened' ]" 10 || fail "no page was opened: $(cat "$WORK/out")"
url=$(cat "$WORK/opened")
[[ "$url" =~ ^https://example\.test/desktop-auth\?port=([0-9]+)\&nonce=([0-9a-f]{16})$ ]] || fail "opened $url"
port=${BASH_REMATCH[1]} nonce=${BASH_REMATCH[2]}
[ "$(head -1 "$WORK/out" | without_ids)" = "{\"ok\":true,\"value\":{\"url\":\"$url\"}}" ] || fail "reply: $(cat "$WORK/out")"
pass "the sign-in page opens with the endpoint's port and nonce, and the reply names its address"

got=$(http_get "http://127.0.0.1:$port/cb?nonce=0000000000000000&access=A")
[ "$got" = "400 Bad Request 153 close" ] || fail "invalid callback: $got"
pass "an invalid callback gets the error page"

got=$(http_get "http://127.0.0.1:$port/cb?nonce=$nonce&access=acc%2B1&refresh=ref")
[ "$got" = "200 OK 260 close" ] || fail "valid callback: $got"
wait_until "grep -q auth-callback '$WORK/out'" 5 || fail "no event: $(cat "$WORK/out")"
[ "$(sed -n 2p "$WORK/out")" = '{"event":"auth-callback","payload":{"access":"acc+1","refresh":"ref"}}' ] \
  || fail "event: $(cat "$WORK/out")"
pass "a valid callback gets the success page and the event"

got=$(http_get "http://127.0.0.1:$port/cb?nonce=$nonce&access=again" 2>&1 || true)
case "$got" in *"Connection refused"*) ;; *) fail "the endpoint still answers: $got" ;; esac
pass "the endpoint is closed after the callback"
exec 3>&-
! grep -q -F -e "$nonce" -e "acc+1" -e "acc%2B1" "$WORK/err" || fail "the log shows the nonce or a token: $(cat "$WORK/err")"
pass "nothing of the callback reaches the log"

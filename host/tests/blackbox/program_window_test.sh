#!/usr/bin/env bash
# needs: gui
# The real program shows the embedded interface in its frameless 1000 x 480 window, served from
# memory, and a client-side navigation of the web framework changes the route without a reload.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_window_manager
start_program
wait_for_page || fail "the page did not load"

got=$(page_eval 'location.href')
[ "$got" = '{"value":"vemora-app://localhost/index.html"}' ] || fail "loaded $got"
pass "index.html from the program's own origin"

win=""
wait_until '[ -n "$(xdotool search --onlyvisible --name "^Vemora$" 2>/dev/null)" ]' 15 || fail "main never showed"
for w in $(xdotool search --onlyvisible --name '^Vemora$'); do
  xwininfo -id "$w" | grep -q 'Width: 1000$' && win=$w
done
[ -n "$win" ] || fail "no 1000 pixel wide window named Vemora"
xwininfo -id "$win" | grep -q 'Height: 480$' || fail "height: $(xwininfo -id "$win" | grep Height)"
xprop -id "$win" _MOTIF_WM_HINTS | grep -Eq '= 0x[0-9a-f]+, 0x[0-9a-f]+, 0x0,' || fail "main has decorations: $(xprop -id "$win" _MOTIF_WM_HINTS)"
pass "frameless at 1000 x 480"

got=$(page_eval '(async () => {
    window.__sameDocument = true;
    if (!window.next || !window.next.router) return "no router";
    window.next.router.push("/login");
    for (let i = 0; i < 100 && location.pathname !== "/login"; i++) await new Promise((r) => setTimeout(r, 100));
    // The login page shows its content once it has read the stored tokens.
    for (let i = 0; i < 100 && !document.querySelector("[data-login-page]"); i++) await new Promise((r) => setTimeout(r, 100));
    return { path: location.pathname, same: window.__sameDocument === true, text: document.querySelector("[data-login-page]") !== null };
  })()')
[ "$got" = '{"value":{"path":"/login","same":true,"text":true}}' ] || fail "client-side navigation: $got"
pass "client-side navigation without a full page load"

#!/usr/bin/env bash
# needs: gui
# needs: standins
# The browser-only pages inside the real program: the login page's logo leads to "/landing",
# which the shell does not embed, so the visitor ends on the login page again; "/download"
# stays put in the shell (no phone) with both store links, and with a platform named opens that
# store in the system browser; a path without a page gets the overlay's document and so the
# login page, and the not-found page exists under its own name.
source "$(dirname "$0")/lib.sh"

install_browser_standin
start_standins
start_xvfb
start_window_manager
start_program
wait_for_page || fail "the page did not load"

# Waits until the page's location path is $1 and the element $2 is shown.
page_shows() {
  local got
  got=$(page_eval "(async () => {
      for (let i = 0; i < 150; i++) {
        if (location.pathname === '$1' && document.querySelector('$2')) return 'shown';
        await new Promise((r) => setTimeout(r, 100));
      }
      return location.pathname + ': ' + (document.querySelector('$2') ? 'shown' : 'absent');
    })()" 30 2>/dev/null) || got=''
  [ "$got" = '{"value":"shown"}' ]
}
# Starts a navigation in the page and returns at once: a new document ends the evaluation.
navigate() {
  page_eval "(setTimeout(() => { $1 }, 0), 'started')" >/dev/null
}

wait_until "page_shows /login '[data-login-page]'" 60 || fail "signed out, the login page did not show"
pass "signed out, the program shows the login page"

navigate "window.__sameDocument = true; document.querySelector('[data-login-page] button[aria-label=Vemora]').click()"
wait_until "[ \"\$(page_eval 'window.__sameDocument === undefined' 5)\" = '{\"value\":true}' ]" 30 ||
  fail "the logo's navigation stayed in the same document on $(page_eval 'location.pathname')"
wait_until "page_shows /login '[data-login-page]'" 60 || fail "after the logo: $(page_eval 'location.pathname')"
check "no landing page inside the shell" 'document.querySelector("[data-landing-page]") === null' '{"value":true}'

navigate "location.assign('/download')"
wait_until "page_shows /download 'a[data-store=android]'" 60 || fail "/download: $(page_eval 'location.pathname')"
check "both store links on /download" '[...document.querySelectorAll("a[data-store]")].map((a) => [a.textContent, new URL(a.href).protocol])' \
  '{"value":[["Download on the App Store","https:"],["Get it on Google Play","https:"]]}'
google_play=$(page_eval 'document.querySelector("a[data-store=android]").href')

# With the platform named, the store page opens in the system browser and the page stays.
navigate "location.assign('/download?platform=android')"
wait_until "[ -s '$WORK/opened' ]" 30 || fail "/download?platform=android opened nothing"
[ "{\"value\":\"$(cat "$WORK/opened")\"}" = "$google_play" ] ||
  fail "opened $(cat "$WORK/opened"), the Google Play link is $google_play"
# The visit before it, without a platform, would have opened its store first.
pass "the shell's own agent stays on /download; a named platform opens its store in the browser"
check "the page stays in the program" 'location.href' '{"value":"vemora-app://localhost/download?platform=android"}'

navigate "location.assign('/no/such/route')"
wait_until "page_shows /login '[data-login-page]'" 60 || fail "a path without a page: $(page_eval 'location.pathname')"
pass "a path without a page gets the overlay's document, then the login page"

navigate "location.assign('/404.html')"
wait_until "page_shows /404.html 'h1'" 60 || fail "/404.html: $(page_eval 'location.pathname')"
check "the embedded not-found page" 'document.body.innerText.includes("This page could not be found.") && document.querySelector("h1").textContent' \
  '{"value":"404"}'

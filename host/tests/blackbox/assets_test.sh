#!/usr/bin/env bash
# The packed web export comes back from `vemora-cmd --asset` byte for byte, with its content type,
# and the serving rules hold for the requests the web view makes.
source "$(dirname "$0")/lib.sh"

cmd="$BUILD/vemora-cmd"
packed="$BUILD/assets/packed"   # the copy of the export that the build packed
[ -d "$packed" ] || fail "no packed folder at $packed"

# The type a file must be served with: its leading bytes, then its extension.
expected_type() {
  local head
  head=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
  case "$head" in
    89504e470d0a1a0a*) echo image/png; return ;;
    774f4632*) echo application/font-woff; return ;;
    0001000000*) echo application/font-sfnt; return ;;
    494433* | fffb* | fff3* | fff2*) echo audio/mpeg; return ;;
  esac
  case "${1##*/}" in
    *.html) echo text/html ;;
    *.js) echo text/javascript ;;
    *.css) echo text/css ;;
    *.svg) echo image/svg+xml ;;
    *.txt) echo text/plain ;;
    *.ico) echo image/vnd.microsoft.icon ;;
    *) echo application/octet-stream ;;
  esac
}

# Percent-encodes every byte outside a small safe set, as a web view would send it.
url_encode() {
  local LC_ALL=C s=$1 out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case "$c" in
      [A-Za-z0-9/._~-] | '(' | ')') out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  printf '%s' "$out"
}

# Fetches $1 into $WORK/body and its content type into $WORK/type.
fetch() {
  "$cmd" --asset "$1" >"$WORK/body" 2>"$WORK/type" || fail "--asset $1 failed: $(cat "$WORK/type")"
  [ "$(wc -l <"$WORK/type")" -eq 1 ] || fail "--asset $1: standard error is not one line: $(cat "$WORK/type")"
}

(cd "$packed" && find . -type f | sed 's|^\.||' | LC_ALL=C sort) >"$WORK/files"
[ -s "$WORK/files" ] || fail "the packed folder is empty"
"$cmd" --list-assets | LC_ALL=C sort >"$WORK/listed"
diff "$WORK/files" "$WORK/listed" >&2 || fail "--list-assets differs from the packed files"
pass "--list-assets lists the $(wc -l <"$WORK/files") packed files"

# Every route has its page document and payload, but for the landing page: only an ordinary
# browser reaches that one, so the shell embeds its script chunk and no document for it.
for route in index r login pending-approval admin share download create-account forgot-password google-login; do
  grep -qx "/$route.html" "$WORK/listed" || fail "no page document for /$route"
  grep -qx "/$route.txt" "$WORK/listed" || fail "no route payload for /$route"
done
grep -qx /404.html "$WORK/listed" || fail "no not-found page"
! grep -q '^/landing' "$WORK/listed" || fail "the landing page is embedded: $(grep '^/landing' "$WORK/listed" | tr '\n' ' ')"
grep -q '^/_next/static/chunks/app/landing/page-[0-9a-f]*\.js$' "$WORK/listed" || fail "no script chunk of the landing page"
pass "a page document for every route but /landing"

while IFS= read -r path; do
  fetch "$(url_encode "$path")"
  cmp -s "$WORK/body" "$packed$path" || fail "$path: served bytes differ from the file"
  want=$(expected_type "$packed$path")
  [ "$(cat "$WORK/type")" = "$want" ] || fail "$path: type $(cat "$WORK/type"), expected $want"
done <"$WORK/files"
pass "every packed file comes back byte for byte with its type"

fetch /
cp "$WORK/body" "$WORK/root"
cmp -s "$WORK/root" "$packed/index.html" || fail "/ is not index.html"
fetch /index.html
cmp -s "$WORK/body" "$WORK/root" || fail "/ and /index.html differ"
pass "/ and /index.html are the same bytes"

fetch "/login.txt?x=1"
cmp -s "$WORK/body" "$packed/login.txt" || fail "/login.txt?x=1 is not the payload"
[ "$(cat "$WORK/type")" = text/plain ] || fail "/login.txt?x=1 type $(cat "$WORK/type")"
fetch /login
cmp -s "$WORK/body" "$packed/login.html" || fail "/login is not login.html"
pass "route payload and route page"

fetch /no-such-page/anywhere
cmp -s "$WORK/body" "$packed/index.html" || fail "an unknown path is not index.html"
[ "$(cat "$WORK/type")" = text/html ] || fail "an unknown path has type $(cat "$WORK/type")"
pass "an unknown path gives index.html as text/html"

fetch /landing
cmp -s "$WORK/body" "$packed/index.html" || fail "/landing is not index.html"
pass "/landing gives index.html, as any path without an asset"

"$cmd" --asset >/dev/null 2>&1 && fail "--asset without a path succeeded"
pass "assets"

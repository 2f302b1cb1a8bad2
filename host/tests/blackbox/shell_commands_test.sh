#!/usr/bin/env bash
# Shell commands through the headless runner: web addresses open through the browser launcher
# (a recording stand-in for xdg-open on PATH) and nothing else does; the answer is always null.
source "$(dirname "$0")/lib.sh"

install_browser_standin

urls=("https://a.test" "HTTPS://a.test" "file:///etc/passwd" "javascript:x" "not a url" 'https://a.test/?q=$(touch${IFS}pwned);`touch${IFS}pwned`')
input=""
for u in "${urls[@]}"; do input+="open_external_url $(python3 -c 'import json,sys; print(json.dumps({"url": sys.argv[1]}))' "$u")"$'\n'; done
out=$(printf '%s' "$input" | "$BUILD/vemora-cmd" | without_ids)
[ "$(echo "$out" | grep -c '^{"ok":true,"value":null}$')" -eq ${#urls[@]} ] || fail "every call answers null: $out"
wait_until "[ \$(wc -l <'$WORK/opened') -ge 3 ]" 5 || fail "the browser stand-in was not started three times"
sleep 0.5
expected='https://a.test
HTTPS://a.test
https://a.test/?q=$(touch${IFS}pwned);`touch${IFS}pwned`'
[ "$(sort "$WORK/opened")" = "$(printf '%s\n' "$expected" | sort)" ] || fail "opened: $(cat "$WORK/opened")"
[ ! -e pwned ] && [ ! -e "$WORK/pwned" ] || fail "the address reached a shell"
pass "open_external_url opens web addresses only, as one argument"

out=$(printf 'get_app_channel\nopen_external_url {}\n' | "$BUILD/vemora-cmd" | without_ids)
[ "$(echo "$out" | sed -n 1p)" = '{"ok":true,"value":"stable"}' ] || fail "channel: $out"
[ "$(echo "$out" | sed -n 2p)" = '{"ok":false,"error":"invalid args `url` for command `open_external_url`: command open_external_url missing required key url"}' ] || fail "missing url: $out"
pass "get_app_channel and the missing url"

start_xvfb
# Xvfb here ignores pointer warps, so compare with where the server itself puts the pointer.
where=$(xdotool getmouselocation | sed -E 's/^x:([0-9-]+) y:([0-9-]+).*/[\1,\2]/')
out=$(printf 'get_cursor_position\n' | "$BUILD/vemora-cmd" | without_ids)
[ "$out" = "{\"ok\":true,\"value\":$where}" ] || fail "cursor: $out, server says $where"
out=$(DISPLAY=:0.999 "$BUILD/vemora-cmd" <<<'get_cursor_position' | without_ids)
[ "$out" = '{"ok":false,"error":"Failed to get cursor position"}' ] || fail "no display: $out"
pass "get_cursor_position"

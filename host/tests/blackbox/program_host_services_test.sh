#!/usr/bin/env bash
# needs: gui
# The real program's host services through its bridge. Every service operation and a few
# application commands, called with a wrongly typed or missing argument, answer an error that
# names the argument, and the program keeps running. Then what the overlay relies on: the window
# events for moves, resizes and a change of the monitor's scale, the monitor queries, and the path
# and web-view services.
source "$(dirname "$0")/lib.sh"
start_xvfb
# The desktop's settings daemon, there before the program so that it follows its Xft/DPI: each
# line written to descriptor 7 is a new resolution of the monitor.
mkfifo "$WORK/dpi"
"$BUILD/vemora-test-xsettings" 96 <"$WORK/dpi" >"$WORK/xsettings.log" 2>&1 &
track_pid $!
exec 7>"$WORK/dpi"
wait_until "grep -q ready '$WORK/xsettings.log'" 10 || fail "the settings daemon did not start: $(cat "$WORK/xsettings.log")"
start_program
wait_for_page || fail "the page did not load"

# Each call is answered (or the table says which was not) and none is let through.
cat >"$WORK/mistyped.js" <<'JS'
(async () => {
  const h = window.__VEMORA_HOST__;
  const arg = (key, command, reason) => `invalid args \`${key}\` for command \`${command}\`: ${reason}`;
  const missing = (key, command) => arg(key, command, `command ${command} missing required key ${key}`);
  const cases = [
    ['plugin:window|start_resize_dragging', { value: 5 },
      arg('value', 'start_resize_dragging', 'invalid type: integer `5`, expected a string')],
    ['plugin:window|start_resize_dragging', { value: 'Up' }, arg('value', 'start_resize_dragging',
      'unknown variant `Up`, expected one of `East`, `North`, `NorthEast`, `NorthWest`, `South`, `SouthEast`, `SouthWest`, `West`')],
    ['plugin:window|monitor_from_point', { x: '10', y: 10 },
      arg('x', 'monitor_from_point', 'invalid type: string "10", expected f64')],
    ['plugin:window|monitor_from_point', { x: 10 }, missing('y', 'monitor_from_point')],
    // Not an object at all: a JSON string, and a list (which travels as raw bytes).
    ['plugin:window|monitor_from_point', '10', missing('x', 'monitor_from_point')],
    ['plugin:window|monitor_from_point', [10, 10], missing('x', 'monitor_from_point')],
    ['plugin:window|inner_size', { label: 5 }, arg('label', 'inner_size', 'invalid type: integer `5`, expected a string')],
    ['plugin:window|set_always_on_top', { value: 'yes' },
      arg('value', 'set_always_on_top', 'invalid type: string "yes", expected a boolean')],
    ['plugin:window|set_decorations', {}, missing('value', 'set_decorations')],
    ['plugin:window|set_ignore_cursor_events', { value: null },
      arg('value', 'set_ignore_cursor_events', 'invalid type: null, expected a boolean')],
    ['plugin:window|set_resizable', { value: 1 }, arg('value', 'set_resizable', 'invalid type: integer `1`, expected a boolean')],
    ['plugin:window|set_size', { value: 5 }, arg('value', 'set_size', 'invalid type: integer `5`, expected a map')],
    ['plugin:window|set_size', { value: {} }, missing('value.width', 'set_size')],
    ['plugin:window|set_size', { value: { width: '800', height: 600 } },
      arg('value.width', 'set_size', 'invalid type: string "800", expected f64')],
    ['plugin:window|set_min_size', { value: { width: 1e300, height: 1 } },
      arg('value.width', 'set_min_size', 'invalid value: floating point `1e+300`, expected i32')],
    ['plugin:window|set_max_size', { value: [1, 2] }, arg('value', 'set_max_size', 'invalid type: sequence, expected a map')],
    ['plugin:window|set_position', { value: { x: 1 } }, missing('value.y', 'set_position')],
    ['plugin:webview|set_webview_zoom', { value: '2' },
      arg('value', 'set_webview_zoom', 'invalid type: string "2", expected f64')],
    ['plugin:webview|set_webview_zoom', { value: -1 }, arg('value', 'set_webview_zoom', 'expected a positive zoom factor')],
    ['plugin:webview|webview_size', { label: [] }, arg('label', 'webview_size', 'invalid type: sequence, expected a string')],
    ['plugin:event|listen', { event: 5, handler: 1 }, arg('event', 'listen', 'invalid type: integer `5`, expected a string')],
    ['plugin:event|unlisten', {}, missing('event', 'unlisten')],
    ['plugin:event|emit', { event: null }, arg('event', 'emit', 'invalid type: null, expected a string')],
    ['plugin:event|emit_to', { target: 5, event: 'x' }, arg('target', 'emit_to', 'invalid type: integer `5`, expected a string')],
    ['plugin:path|join', { paths: 'a' }, arg('paths', 'join', 'invalid type: string "a", expected a sequence')],
    ['plugin:path|resolve', { paths: ['a', 1] }, arg('paths', 'resolve', 'invalid type: integer `1`, expected a string')],
    ['plugin:path|resolve_directory', { directory: 3 },
      arg('directory', 'resolve_directory', 'invalid type: integer `3`, expected a string')],
    ['plugin:path|resolve_directory', { directory: 'Nowhere' },
      arg('directory', 'resolve_directory', 'unknown base directory `Nowhere`')],
    ['plugin:path|basename', { path: 'a/b', ext: 1 }, arg('ext', 'basename', 'invalid type: integer `1`, expected a string')],
    ['plugin:path|is_absolute', {}, missing('path', 'is_absolute')],
    ['plugin:process|exit', { code: '1' }, arg('code', 'exit', 'invalid type: string "1", expected i32')],
    ['plugin:process|exit', { code: 2147483648 }, arg('code', 'exit', 'invalid value: integer `2147483648`, expected i32')],
    ['plugin:dialog|message', { message: 5 }, arg('message', 'message', 'invalid type: integer `5`, expected a string')],
    ['plugin:dialog|message', { message: 'x', title: {} }, arg('title', 'message', 'invalid type: map, expected a string')],
    ['plugin:dialog|message', { message: 'x', buttons: 'Ok' }, arg('buttons', 'message', 'invalid type: string "Ok", expected a sequence')],
    ['plugin:global-shortcut|register', { shortcuts: 'Ctrl+Alt+F9', handler: 1 },
      arg('shortcuts', 'register', 'invalid type: string "Ctrl+Alt+F9", expected a sequence')],
    ['plugin:global-shortcut|register', { shortcuts: ['Ctrl+Alt+F9'], handler: '1' },
      arg('handler', 'register', 'invalid type: string "1", expected u32')],
    ['plugin:global-shortcut|is_registered', { shortcut: 5 },
      arg('shortcut', 'is_registered', 'invalid type: integer `5`, expected a string')],
    ['plugin:protected-store|read', { key: 5 }, 'read expects a text key'],
    ['plugin:protected-store|write', { key: 'cookie_accessToken', value: 5 }, 'write expects a text value'],
    // Application commands read their arguments the same way.
    ['set_window_geometry', { x: '10', y: 20, width: 800, height: 600 },
      arg('x', 'set_window_geometry', 'invalid type: string "10", expected i32')],
    ['start_audio_capture', { mode: 5 }, arg('mode', 'start_audio_capture', 'invalid type: integer `5`, expected a string')],
    ['virtual_display_plug_in', { connectorIndex: -1, edid: 0 },
      arg('connectorIndex', 'virtual_display_plug_in', 'invalid value: integer `-1`, expected u32')],
    ['open_external_url', { url: ['x'] }, arg('url', 'open_external_url', 'invalid type: sequence, expected a string')],
    ['wav_dump_start', { streamId: 's', fileName: 'a.wav', sampleRate: 1.5 },
      arg('sampleRate', 'wav_dump_start', 'invalid type: floating point `1.5`, expected u32')],
    ['virtual_mic_write', [1, 2, 3], arg('samplesB64', 'virtual_mic_write',
      'command virtual_mic_write expected a value for key samplesB64 but the IPC call used a bytes payload')],
  ];
  const wrong = [];
  for (const [command, args, expected] of cases) {
    const got = await Promise.race([
      h.invoke(command, args).then((v) => ({ answered: 'ok', value: v }), (e) => ({ answered: 'error', value: e })),
      new Promise((r) => setTimeout(() => r({ answered: 'nothing within 10 s' }), 10000)),
    ]);
    if (got.answered !== 'error' || got.value !== expected) wrong.push({ command, args, expected, got });
  }
  return { calls: cases.length, wrong };
})()
JS
got=$(page_eval "@$WORK/mistyped.js" 600)
if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
  code=0
  wait "$PROGRAM_PID" 2>/dev/null || code=$?
  fail "the program ended with code $code during the mistyped calls: $(tail -n 3 "$WORK/vemora.log")"
fi
[ "$(jq -c .value.wrong <<<"$got")" = '[]' ] || fail "mistyped calls: $(jq .value.wrong <<<"$got")"
[ "$(jq .value.calls <<<"$got")" -gt 0 ] || fail "no mistyped calls ran: $got"
check "the program still answers" 'window.__VEMORA_HOST__.invoke("plugin:app|version", "not an object")' '{"value":"0.7.0"}'
pass "every mistyped call answered with an error that names its argument"

# The window shows 1.5 s after the set-up step; moves and resizes of a shown window are events.
wait_until "[ \"\$(page_eval 'window.__VEMORA_HOST__.invoke(\"plugin:window|is_visible\")' 5)\" = '{\"value\":true}' ]" 30 ||
  fail "the window never showed"
cat >"$WORK/window.js" <<'JS'
(async () => {
  const h = window.__VEMORA_HOST__;
  const seen = { 'window-moved': [], 'window-resized': [] };
  const unlisten = [];
  for (const name of Object.keys(seen)) unlisten.push(await h.listen(name, (e) => seen[name].push(e.payload)));
  const arrived = async (name, match) => {
    for (let i = 0; i < 100; i++) {
      const hit = seen[name].find(match);
      if (hit) return hit;
      await new Promise((r) => setTimeout(r, 100));
    }
    return { none: seen[name] };
  };
  // A fractional pixel value is rounded.
  await h.invoke('plugin:window|set_position', { value: { x: 222.6, y: 111 } });
  const moved = await arrived('window-moved', (p) => p.x === 223 && p.y === 111);
  const position = await h.invoke('plugin:window|outer_position');
  // The page's own set-up may size the window once more after it showed (late on a busy
  // machine): a size it undid is asked for again.
  let resized;
  for (let attempt = 0; attempt < 3; attempt++) {
    await h.invoke('plugin:window|set_size', { value: { width: 900, height: 500 } });
    resized = await arrived('window-resized', (p) => p.width === 900 && p.height === 500);
    if (!resized.none) break;
  }
  const size = await h.invoke('plugin:window|inner_size');
  for (const off of unlisten) await off();
  const monitor = await h.invoke('plugin:window|current_monitor');
  return {
    moved, position, resized, size,
    monitor: { position: monitor.position, size: monitor.size, scaleFactor: monitor.scaleFactor },
    same_monitor: JSON.stringify(await h.invoke('plugin:window|primary_monitor')) === JSON.stringify(monitor) &&
      JSON.stringify(await h.invoke('plugin:window|monitor_from_point', { x: 10, y: 10 })) === JSON.stringify(monitor),
    outside: await h.invoke('plugin:window|monitor_from_point', { x: 5000, y: 10 }),
  };
})()
JS
got=$(page_eval "@$WORK/window.js" 60)
expected='{"value":{"moved":{"x":223,"y":111},"position":{"x":223,"y":111},"resized":{"width":900,"height":500},"size":{"width":900,"height":500},"monitor":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1080},"scaleFactor":1},"same_monitor":true,"outside":null}}'
[ "$got" = "$expected" ] || fail "window events and monitors: expected $expected, got $got"
pass "window-moved and window-resized follow set_position and set_size; current_monitor is the display"

check "path operations" '(async () => {
    const p = (op, args) => window.__VEMORA_HOST__.invoke("plugin:path|" + op, args);
    return [await p("join", { paths: ["a", "b/../c", "d"] }), await p("resolve", { paths: ["/tmp", "x", "../y", "/srv", "z"] }),
      await p("normalize", { path: "/x//y/./z/.." }), await p("dirname", { path: "/a/b.txt" }),
      await p("extname", { path: "/a/b.tar.gz" }), await p("basename", { path: "/a/b.txt", ext: ".txt" }),
      await p("is_absolute", { path: "/a" }), await p("is_absolute", { path: "a" }),
      await p("resolve_directory", { directory: "Home" }), await p("resolve_directory", { directory: "Home", path: "notes/a.txt" })];
  })()' "{\"value\":[\"a/c/d\",\"/srv/z\",\"/x/y\",\"/a\",\"gz\",\"b\",true,false,\"$HOME\",\"$HOME/notes/a.txt\"]}"

check "web-view operations" '(async () => {
    const h = window.__VEMORA_HOST__;
    const ratio = async (want) => {
      for (let i = 0; i < 50 && window.devicePixelRatio !== want; i++) await new Promise((r) => setTimeout(r, 100));
      return window.devicePixelRatio;
    };
    const list = await h.invoke("plugin:webview|get_all_webviews");
    const position = await h.invoke("plugin:webview|webview_position");
    const sameSize = JSON.stringify(await h.invoke("plugin:webview|webview_size")) ===
      JSON.stringify(await h.invoke("plugin:window|inner_size"));
    await h.invoke("plugin:webview|set_webview_zoom", { value: 2 });
    const zoomed = await ratio(2);
    await h.invoke("plugin:webview|set_webview_zoom", { value: 1 });
    return { list, position, sameSize, zoomed, back: await ratio(1) };
  })()' '{"value":{"list":[{"label":"main","windowLabel":"main"}],"position":{"x":0,"y":0},"sameSize":true,"zoomed":2,"back":1}}'

# The desktop doubles the monitor's resolution: the window's scale follows, and says so.
page_eval '(async () => {
    window.__scaleEvents = [];
    window.__unlistenScale = await window.__VEMORA_HOST__.listen("window-scale-changed", (e) => window.__scaleEvents.push(e.payload));
    return true;
  })()' >/dev/null
echo 192 >&7
check "window-scale-changed when the monitor's scale changes; monitor_from_point takes physical points" '(async () => {
    const h = window.__VEMORA_HOST__;
    for (let i = 0; i < 100 && window.__scaleEvents.length === 0; i++) await new Promise((r) => setTimeout(r, 100));
    const size = await h.invoke("plugin:window|inner_size");
    const event = window.__scaleEvents[0];
    await window.__unlistenScale();
    return { scaleFactor: event && event.scaleFactor, sizeIsInnerSize: !!event && JSON.stringify(event.size) === JSON.stringify(size),
      query: await h.invoke("plugin:window|scale_factor"), monitor: (await h.invoke("plugin:window|current_monitor")).scaleFactor,
      // Points are physical, as the monitor rectangles are: the far corner is still on the display.
      farCorner: (await h.invoke("plugin:window|monitor_from_point", { x: 1919, y: 1079 }))?.size,
      beyond: await h.invoke("plugin:window|monitor_from_point", { x: 1920, y: 10 }) };
  })()' '{"value":{"scaleFactor":2,"sizeIsInnerSize":true,"query":2,"monitor":2,"farCorner":{"width":1920,"height":1080},"beyond":null}}'

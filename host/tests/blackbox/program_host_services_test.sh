#!/usr/bin/env bash
# needs: gui
# The real program's host services through its bridge. Every service operation and a few
# application commands, called with a wrongly typed or missing argument, answer an error that
# names the argument, and the program keeps running. Then what the overlay relies on: the window
# events for moves and resizes, the monitor queries, and the path and web-view services.
source "$(dirname "$0")/lib.sh"
start_xvfb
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

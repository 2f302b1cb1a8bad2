#!/usr/bin/env bash
# needs: gui
# The real program under Xvfb: its page reaches the host through the bridge, gets replies,
# refusals and events, and a request with a wrong key is dropped without an answer.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_program
wait_for_page || fail "the page did not load"

check "os name" 'window.__VEMORA_HOST__.os' '{"value":"linux"}'
check "argument error" \
  'window.__VEMORA_HOST__.invoke("set_window_geometry", {x: 10, y: 20, width: 800}).catch(e => "rejected: " + e)' \
  '{"value":"rejected: invalid args `height` for command `set_window_geometry`: command set_window_geometry missing required key height"}'
check "unknown command" 'window.__VEMORA_HOST__.invoke("vpio_mic_start").catch(e => "rejected: " + e)' \
  '{"value":"rejected: Command vpio_mic_start not found"}'
check "refused operation" 'window.__VEMORA_HOST__.invoke("plugin:window|show").catch(e => "rejected: " + e)' \
  '{"value":"rejected: Command plugin:window|show not allowed by ACL"}'
check "admitted operation" 'window.__VEMORA_HOST__.invoke("plugin:app|version")' '{"value":"0.7.0"}'
check "event round trip" '(async () => {
    const got = [];
    const unlisten = await window.__VEMORA_HOST__.listen("test-ping", (e) => got.push(e.payload));
    await window.__VEMORA_HOST__.invoke("plugin:event|emit", { event: "test-ping", payload: { n: 1 } });
    await new Promise((r) => setTimeout(r, 300));
    await unlisten();
    await window.__VEMORA_HOST__.invoke("plugin:event|emit", { event: "test-ping", payload: { n: 2 } });
    await new Promise((r) => setTimeout(r, 300));
    return got;
  })()' '{"value":[{"n":1}]}'
# Keys reach the page in the order the host built them, in replies and in events.
check "reply key order" 'window.__VEMORA_HOST__.invoke("plugin:window|inner_size").then(Object.keys)' \
  '{"value":["width","height"]}'
check "event key order" '(async () => {
    let keys = null;
    const unlisten = await window.__VEMORA_HOST__.listen("test-order", (e) => { keys = Object.keys(e.payload); });
    await window.__VEMORA_HOST__.invoke("plugin:event|emit", { event: "test-order", payload: { zulu: 1, alpha: 2, mike: 3 } });
    await new Promise((r) => setTimeout(r, 300));
    await unlisten();
    return keys;
  })()' '{"value":["zulu","alpha","mike"]}'
# A command answered while its call is handled sends its reply inside the call's own answer:
# one message back across the channel per call, not the answer and then the reply. Only the
# messages that answer these calls count: the page's own calls (the click-through poll) go on.
check "one message back per answered call" '(async () => {
    const transport = qt.webChannelTransport, delivered = transport.onmessage, sent = transport.send;
    const parse = (data) => { try { return typeof data === "string" ? JSON.parse(data) : data; } catch { return null; } };
    const ids = new Set(), callbacks = new Set();
    let messages = 0;
    transport.send = (data) => {
      const message = parse(data), call = parse(message?.args?.[0]);
      if (call?.cmd === "get_cursor_position") { ids.add(message.id); callbacks.add(call.callback); }
      sent.call(transport, data);
    };
    transport.onmessage = (m) => {
      const message = parse(m.data);
      const replies = (message?.args ?? []).map(parse).filter((r) => r?.kind === "reply" && callbacks.has(String(r.callback)));
      if ((message?.type === 10 && ids.has(message.id)) || replies.length) messages++;
      delivered(m);
    };
    const positions = [];
    for (let i = 0; i < 20; i++) positions.push(await window.__VEMORA_HOST__.invoke("get_cursor_position"));
    transport.onmessage = delivered;
    transport.send = sent;
    return [messages, positions.every((p) => Array.isArray(p) && p.length === 2 && p.every(Number.isInteger))];
  })()' '{"value":[20,true]}'
# Answers to the calls of a document that was left may still come, and they reach the next
# document's channel: there they settle none of its calls and throw nothing. The ids of the first
# document's last calls stand for such answers.
page_eval '(async () => {
    const transport = qt.webChannelTransport, sent = transport.send, ids = [];
    transport.send = (data) => { const m = JSON.parse(data); if (m.id !== undefined) ids.push(m.id); sent.call(transport, data); };
    await Promise.all(Array.from({ length: 50 }, () => window.__VEMORA_HOST__.invoke("plugin:app|version")));
    transport.send = sent;
    sessionStorage.setItem("__previousIds", JSON.stringify(ids));
    window.__vemoraLeaving = true;
    location.reload();
    return true;
  })()' >/dev/null
wait_for_page || fail "the page did not come back after the reload"
check "an answer to the document before settles no call and throws nothing" '(async () => {
    const transport = qt.webChannelTransport, previous = JSON.parse(sessionStorage.getItem("__previousIds") ?? "[]");
    const calls = Array.from({ length: 50 }, (_, i) =>
      i % 2 ? window.__VEMORA_HOST__.invoke("plugin:app|version") : window.__VEMORA_HOST__.invoke("plugin:window|inner_size").then(Object.keys));
    let thrown = 0;
    for (const id of previous) {
      try { transport.onmessage({ data: JSON.stringify({ type: 10, id, data: "" }) }); } catch { thrown++; }
    }
    const answers = await Promise.race([Promise.all(calls), new Promise((r) => setTimeout(() => r(null), 10000))]);
    return [previous.length, thrown, answers !== null && answers.every((a, i) => JSON.stringify(a) === (i % 2 ? "\"0.7.0\"" : "[\"width\",\"height\"]"))];
  })()' '{"value":[50,0,true]}'

wrong_key='WRONGKEYwrongkey1234'
got=$(page_eval "new Promise((resolve) => {
    new QWebChannel(qt.webChannelTransport, (channel) => {
      const bridge = channel.objects.vemoraBridge;
      let answer = null;
      bridge.message.connect((m) => { if (JSON.parse(m).callback === '41') answer = m; });
      bridge.post(JSON.stringify({ kind: 'invoke', cmd: 'get_app_channel', callback: '41', error: '42',
        key: '$wrong_key', origin: location.origin, payload: {} }));
      setTimeout(() => resolve(answer), 1000);
    });
  })")
[ "$got" = '{"value":null}' ] || fail "a wrong key must get no answer, got $got"
lines=$(grep -c 'dropped a request that carried a wrong bridge key' "$WORK/vemora.log" || true)
[ "$lines" -eq 1 ] || fail "expected one line about the wrong key, got $lines"
! grep -q "$wrong_key" "$WORK/vemora.log" || fail "the log shows the key"
pass "wrong key dropped"


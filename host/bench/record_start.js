// One Record on "/" in the program's page, evaluated through DevTools: presses the record button
// once it is ready and answers the time until the recording is connected ("lc-recording-changed"
// with recording true), the moment the page moved to "/r", and every request the page made to
// the services and every host command meanwhile, as {path, start, end} in ms from the press.
(async () => {
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  let button = null;
  for (let i = 0; i < 300; i++) {
    button = document.querySelector('[data-record-button]');
    if (location.pathname === '/' && button && !button.disabled && button.textContent === 'Start') break;
    button = null;
    await pause(100);
  }
  if (!button) return { error: `no Start button on "/" (at ${location.pathname})` };
  performance.clearResourceTimings();
  performance.setResourceTimingBufferSize(1000);
  let moved = null;
  const push = history.pushState.bind(history);
  history.pushState = (state, title, url) => {
    if (moved === null && String(url).startsWith('/r')) moved = performance.now();
    return push(state, title, url);
  };
  const connected = new Promise((resolve) => {
    window.addEventListener('lc-recording-changed', function seen(event) {
      if (!event.detail?.recording) return;
      window.removeEventListener('lc-recording-changed', seen);
      resolve(performance.now());
    });
  });
  // The host's commands meanwhile, timed as the page sees them: the bridge object is frozen, so
  // its messages are read on the web channel's transport (one request text out, its answer in).
  const transport = qt.webChannelTransport;
  const send = transport.send;
  const receive = transport.onmessage;
  const commands = new Map();
  const texts = (data) => {
    try {
      return (JSON.parse(typeof data === 'string' ? data : data.data).args ?? []).filter((a) => typeof a === 'string').map((a) => JSON.parse(a));
    } catch {
      return [];
    }
  };
  transport.send = (data) => {
    for (const m of texts(data)) {
      if (m.kind !== 'invoke' || !m.callback) continue;
      const entry = { path: `host:${m.cmd}`, start: performance.now() - pressed, end: null };
      commands.set(String(m.callback), entry);
      if (m.error) commands.set(String(m.error), entry);
    }
    return send.call(transport, data);
  };
  transport.onmessage = (message) => {
    for (const m of texts(message)) {
      const entry = commands.get(String(m.callback ?? ''));
      if (entry && entry.end === null) entry.end = performance.now() - pressed;
    }
    return receive.call(transport, message);
  };
  const pressed = performance.now();
  button.click();
  const at = await Promise.race([connected, pause(30000).then(() => null)]);
  history.pushState = push;
  transport.send = send;
  transport.onmessage = receive;
  if (at === null) return { error: 'not recording 30 s after the press' };
  const requests = performance
    .getEntriesByType('resource')
    .filter((r) => r.name.startsWith('http') && r.startTime >= pressed - 1 && r.startTime <= at)
    .map((r) => ({ path: new URL(r.name).pathname, start: r.startTime - pressed, end: r.responseEnd - pressed }));
  const calls = [...new Set(commands.values())].filter((c) => c.start <= at - pressed && c.end !== null);
  return { total: at - pressed, moved: moved === null ? null : moved - pressed, requests, calls };
})()

// The program's page through the web engine's DevTools endpoint on PORT: waits for the page until
// `deadline` (a Date.now() time), connects to it, and sends it DevTools commands.
export async function connectToPage(port, deadline) {
  let page;
  while (!page && Date.now() < deadline) {
    try {
      const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`, { signal: AbortSignal.timeout(3000) })).json();
      page = targets.find((t) => t.type === 'page' && t.url.startsWith('vemora-app://'));
    } catch {}
    if (!page) await new Promise((r) => setTimeout(r, 200));
  }
  if (!page) throw new Error('no page of the program appeared');
  const ws = new WebSocket(page.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
  let nextId = 1;
  function send(method, params) {
    const id = nextId++;
    ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve) => {
      ws.addEventListener('message', function onMessage(event) {
        const message = JSON.parse(event.data);
        if (message.id !== id) return;
        ws.removeEventListener('message', onMessage);
        resolve(message);
      });
    });
  }
  return { ws, send };
}

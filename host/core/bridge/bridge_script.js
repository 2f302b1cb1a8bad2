// Injected into the program's own main frame before any page script. The key stays inside
// this closure; page scripts only see window.__VEMORA_HOST__.
(function (KEY, OS_NAME, ORIGIN) {
  'use strict';
  if (window.location.origin !== ORIGIN || window.top !== window || window.__VEMORA_HOST__) return;

  const pending = new Map();   // callback id -> { resolve, reject, asset }
  const listeners = new Map(); // event name -> Map(handler id -> function)
  const queue = [];
  let channel = null;

  function randomId() {
    const id = new Uint32Array(1);
    crypto.getRandomValues(id);
    return id[0];
  }

  function bytesOf(args) {
    if (args instanceof ArrayBuffer) return new Uint8Array(args);
    if (ArrayBuffer.isView(args)) return new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    if (Array.isArray(args)) return Uint8Array.from(args);
    return null;
  }

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function fromBase64(text) {
    const raw = atob(text || '');
    const out = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
    return out.buffer;
  }

  // The host hands the first message of a call's handling (its reply, as a rule) back as the
  // call's own answer: one message across the channel less per command.
  function answered(text) {
    if (text) receive(text);
  }

  function post(text) {
    channel.post(text, answered);
  }

  function send(message) {
    const text = JSON.stringify(message);
    if (channel) post(text);
    else queue.push(text);
  }

  function receive(text) {
    let message;
    try { message = JSON.parse(text); } catch (e) { return; }
    if (message.kind === 'event') {
      const handlers = listeners.get(message.event);
      if (!handlers) return;
      for (const [id, handler] of Array.from(handlers)) {
        try { handler({ event: message.event, id: id, payload: message.payload }); } catch (e) { console.error(e); }
      }
      return;
    }
    if (message.kind !== 'reply') return;
    const entry = pending.get(Number(message.callback));
    if (!entry) return;
    pending.delete(entry.callback);
    pending.delete(entry.error);
    if (entry.asset) {
      if (!message.ok) { entry.reject(new TypeError('Failed to fetch')); return; }
      entry.resolve(new Response(fromBase64(message.bodyB64), {
        status: 200, headers: { 'content-type': entry.contentType || message.contentType },
      }));
      return;
    }
    let body;
    if (message.contentType === 'application/json' || message.contentType === 'text/plain') body = message.body;
    else body = fromBase64(message.bodyB64);
    (message.ok ? entry.resolve : entry.reject)(body);
  }

  function register(entry) {
    entry.callback = randomId();
    entry.error = randomId();
    pending.set(entry.callback, entry);
    pending.set(entry.error, entry);
    return entry;
  }

  function invoke(cmd, args, options) {
    return new Promise(function (resolve, reject) {
      const entry = register({ resolve: resolve, reject: reject });
      const message = {
        kind: 'invoke', cmd: cmd, callback: String(entry.callback), error: String(entry.error),
        key: KEY, origin: window.location.origin, headers: (options && options.headers) || {},
      };
      const bytes = bytesOf(args);
      if (bytes) message.payloadB64 = toBase64(bytes);
      else message.payload = args === undefined ? {} : args;
      send(message);
    });
  }

  async function listen(event, handler) {
    const id = randomId();
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    let eventId;
    try {
      eventId = await invoke('plugin:event|listen', { event: event, handler: id });
    } catch (e) {
      listeners.get(event).delete(id);
      throw e;
    }
    return async function unlisten() {
      const handlers = listeners.get(event);
      if (!handlers || !handlers.delete(id)) return;
      await invoke('plugin:event|unlisten', { event: event, eventId: eventId });
    };
  }

  // Qt refuses fetch() on custom schemes, so the page's same-origin GETs of its own assets
  // (route payloads of client-side navigation) are answered from the asset table over the bridge.
  const nativeFetch = window.fetch.bind(window);
  window.fetch = function (input, init) {
    let url;
    try {
      url = new URL(input instanceof Request ? input.url : String(input), window.location.href);
    } catch (e) {
      return nativeFetch(input, init);
    }
    const method = ((init && init.method) || (input instanceof Request ? input.method : 'GET')).toUpperCase();
    if (url.origin !== ORIGIN || method !== 'GET') return nativeFetch(input, init);
    return new Promise(function (resolve, reject) {
      const path = url.pathname + url.search;
      const payload = /\.txt$/.test(url.pathname) ? 'text/x-component' : null;
      const entry = register({ resolve: resolve, reject: reject, asset: true, contentType: payload });
      send({ kind: 'asset', callback: String(entry.callback), key: KEY, origin: window.location.origin, path: path });
    });
  };

  window.alert = function (message) {
    invoke('plugin:dialog|message', { message: String(message) }).catch(function () {});
  };

  Object.defineProperty(window, '__VEMORA_HOST__', {
    value: Object.freeze({ os: OS_NAME, invoke: invoke, listen: listen }),
    writable: false, configurable: false, enumerable: false,
  });

  (function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') {
      setTimeout(connect, 5);
      return;
    }
    const webChannel = new QWebChannel(qt.webChannelTransport, function (ready) {
      channel = ready.objects.vemoraBridge;
      channel.message.connect(receive);
      queue.splice(0).forEach(post);
    });
    // Answers to the calls of the document before this one may still come, to this document's
    // channel. Its ids would start again from 0, so such an answer could settle a call of this
    // document and its own answer be lost: from a random start the two stay apart, and an answer
    // to an id this document has no call for is dropped instead of thrown on.
    webChannel.execId = randomId();
    const handleResponse = webChannel.handleResponse;
    webChannel.handleResponse = function (message) {
      if (typeof webChannel.execCallbacks[message.id] === 'function') handleResponse(message);
    };
  })();
})

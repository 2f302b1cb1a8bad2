// A stand-in for the WebRTC media server on 127.0.0.1 that is a real WebRTC peer (@roamhq/wrtc):
// every path of the media-server contract, one peer connection per SFU session
// (media-server-peer.ts). It answers the client's offer, measures the microphone audio it
// receives, opens the negotiated data channel, sends an interpreter voice on the TTS track the
// client pulls (media-server-audio.ts), sends scripted session events when the channels open, and
// exchanges ICE candidates through the realtime-database stand-in when it is given one
// (media-server-signalling.ts). With a database, the captions of a shared recording go to its
// viewers too (share-publisher.ts).
//
// Each route is scripted like the REST stand-in (replies in order, the last repeating): status,
// delay, fields omitted from or set over the generated answer, or a raw answer text. A non-OK
// status skips what the route would do. Every request is logged. Its routes:
// media-server-session-routes.ts and media-server-release-routes.ts; its control endpoints:
// media-server-control.ts.
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { corsHeaders, readBody } from './http-helpers';
import { CONTROL, control, sendAnswer } from './media-server-control';
import { releaseRoutes } from './media-server-release-routes';
import { routeOf } from './media-server-routes';
import { sessionRoutes } from './media-server-session-routes';
import { takeClientCandidates } from './media-server-signalling';
import { closePeers, createMediaServerState, nextReply, type RouteActions } from './media-server-state';
import type { MediaServerOptions, MediaServerStandIn } from './media-server-types';

export type { EventScript, MediaReply, MediaRequest, MediaRoute, MediaServerOptions, MediaServerStandIn, SfuPeer, Voice } from './media-server-types';

export async function startMediaServerStandIn(options: MediaServerOptions = {}): Promise<MediaServerStandIn> {
  const state = createMediaServerState(options);
  const actions: RouteActions = { ...sessionRoutes(state, () => (server.address() as AddressInfo).port), ...releaseRoutes(state) };

  const server = createServer(async (req, res) => {
    const method = (req.method ?? 'GET').toUpperCase();
    const path = (req.url ?? '/').split('?', 1)[0];
    const body = await readBody(req);
    if (path.startsWith(CONTROL)) return control(state, api, path.slice(CONTROL.length), method, body, req, res);
    const preflight = method === 'OPTIONS';
    let json: unknown = null;
    try {
      json = body ? JSON.parse(body) : null;
    } catch {
      // logged as text
    }
    const { route: matched, sfu } = routeOf(method, path);
    const route = matched === 'tracks/push' && json && typeof json === 'object' && 'tracks' in json ? 'tracks/pull' : matched;
    state.log.push({ route: preflight ? null : route, method, path, headers: { ...req.headers }, body, json, preflight });
    if (preflight) {
      res.writeHead(204, corsHeaders(req)).end();
      return;
    }
    if (!route) return sendAnswer(res, req, 404, JSON.stringify({ message: `no route ${method} ${path}` }), true);
    const reply = (route === 'heartbeat' && state.sessions.scriptedReply(json)) || nextReply(state, route);
    if (reply.delayMs) await new Promise((r) => setTimeout(r, reply.delayMs));
    if (reply.hold) await reply.hold.catch(() => {});
    if (res.destroyed) return; // the client gave up, or the stand-in was reset
    const status = reply.status ?? 200;
    if (status < 200 || status > 299) return sendAnswer(res, req, status, reply.text ?? JSON.stringify({ error: 'scripted failure' }), reply.text === undefined);
    const peer = sfu !== undefined ? state.peers.get(sfu) : undefined;
    if (sfu !== undefined && !peer) return sendAnswer(res, req, 404, JSON.stringify({ message: `no SFU session ${sfu}` }), true);
    try {
      const answer = (await (actions[route]?.(peer, (json ?? {}) as Record<string, unknown>, body) ?? {})) as Record<string, unknown>;
      if (reply.text !== undefined) return sendAnswer(res, req, status, reply.text, false);
      for (const field of reply.omit ?? []) delete answer[field];
      Object.assign(answer, reply.set ?? {});
      sendAnswer(res, req, status, JSON.stringify(answer), true);
    } catch (error) {
      sendAnswer(res, req, 500, JSON.stringify({ message: String(error) }), true);
    }
  });

  const stopDb = takeClientCandidates(state);

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, '127.0.0.1', resolve);
  });
  const { port } = server.address() as AddressInfo;
  const api: MediaServerStandIn = {
    url: `http://127.0.0.1:${port}`,
    script(route, replies) {
      if (replies.length === 0) throw new Error('a script needs at least one reply');
      state.scripts.set(route, { replies, used: 0 });
    },
    events(script) {
      state.eventScript = script;
    },
    requests: () => state.log.slice(),
    callsTo: (route) => state.log.filter((r) => r.route === route),
    peers: () => [...state.peers.values()],
    sendNow(channel, texts, docNum) {
      if (channel !== 'oai-events' && channel !== 'subscribed') throw new Error(`no channel ${String(channel)}`);
      let sent = 0;
      for (const peer of state.peers.values()) {
        if ((docNum !== undefined && peer.docNum !== docNum) || !peer.openChannels.has(channel)) continue;
        for (const text of texts) peer.send(channel, String(text));
        sent += 1;
      }
      return sent;
    },
    reset() {
      state.scripts.clear();
      state.tap.reset();
      state.eventScript = {};
      state.log = [];
      state.sessions.reset();
      closePeers(state);
    },
    close: () =>
      new Promise((resolve) => {
        stopDb?.();
        closePeers(state);
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
  return api;
}

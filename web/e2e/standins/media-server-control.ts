// The media-server stand-in's control endpoints, for tests of other processes (they script it as the
// in-process tests do through its API):
//   POST /__control/script {route, replies}   POST /__control/events {events}
//   GET  /__control/requests                  POST /__control/reset
//   GET  /__control/peers (each peer's id, number, received audio, document number, open channels,
//        the last second heard and `rtpPackets`, the audio RTP packets that reached it)
//   POST /__control/send {channel, texts, docNum?}: sends now on that open channel of every
//        peer (of the document number, when given); answers {sent} (the peers reached); a text
//        larger than the page's max-message-size closes the channel instead (the page sees it)
//   POST /__control/speech-events {microphoneOnly?}: later sessions send a transcript for each
//        stretch of speech they receive (as in local mode), the computer sound's too unless told
// The backend sessions' controls: backend-sessions.ts.
//   POST /__control/withhold {contentIndex, docNum?}: see session-event-tap.ts
import type { IncomingMessage, ServerResponse } from 'node:http';
import { corsHeaders } from './http-helpers';
import type { MediaReply } from './media-reply';
import type { MediaServerState } from './media-server-state';
import type { EventScript, MediaRoute, MediaServerStandIn } from './media-server-types';
import { lastSecondOf } from './received-measure';
import { parseWithholdRule } from './session-event-tap';
import { LOCAL_SPEECH } from './speech-detector';

export const CONTROL = '/__control/';

export function sendAnswer(res: ServerResponse, req: IncomingMessage, status: number, body: string, json: boolean) {
  res.writeHead(status, { ...corsHeaders(req), ...(json ? { 'Content-Type': 'application/json' } : { 'Content-Type': 'text/plain' }) });
  res.end(body);
}

export async function control(state: MediaServerState, api: MediaServerStandIn, what: string, method: string, body: string, req: IncomingMessage, res: ServerResponse) {
  const send = (status: number, text: string) => sendAnswer(res, req, status, text, true);
  try {
    const own = state.sessions.control(what, method, body);
    if (own) return send(own.status, own.body);
    if (what === 'script' && method === 'POST') {
      const { route, replies } = JSON.parse(body) as { route: MediaRoute; replies: MediaReply[] };
      api.script(route, replies);
    } else if (what === 'events' && method === 'POST') {
      api.events((JSON.parse(body) as { events: EventScript }).events);
    } else if (what === 'requests' && method === 'GET') {
      return send(200, JSON.stringify(state.log));
    } else if (what === 'peers' && method === 'GET') {
      const list = await Promise.all([...state.peers.values()].map(async (p) => ({
        id: p.id, number: p.number, received: p.received, docNum: p.docNum, openChannels: [...p.openChannels],
        heard: lastSecondOf(p).measure(), rtpPackets: await p.rtpPackets().catch(() => null),
      })));
      return send(200, JSON.stringify(list));
    } else if (what === 'send' && method === 'POST') {
      const { channel, texts, docNum } = JSON.parse(body) as { channel: 'oai-events' | 'subscribed'; texts: string[]; docNum?: string };
      return send(200, JSON.stringify({ sent: api.sendNow(channel, texts, docNum) }));
    } else if (what === 'speech-events' && method === 'POST') {
      state.options.speechEvents ??= LOCAL_SPEECH;
      state.speechOfMicrophoneOnly = (JSON.parse(body || '{}') as { microphoneOnly?: unknown }).microphoneOnly === true;
    } else if (what === 'withhold' && method === 'POST') {
      state.tap.withhold(parseWithholdRule(body));
    } else if (what === 'reset' && method === 'POST') {
      api.reset();
    } else {
      return send(404, JSON.stringify({ message: `no control operation ${what}` }));
    }
    res.writeHead(204).end();
  } catch (error) {
    send(400, JSON.stringify({ message: String(error) }));
  }
}

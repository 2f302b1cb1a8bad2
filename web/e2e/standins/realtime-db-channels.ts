// Broadcast and presence on the realtime-database stand-in's channels, as the realtime server
// speaks them to supabase-js: a joined client gets "presence_state"; a "presence" push (track or
// untrack under the key of its join config) goes out as "presence_diff" to every client of the
// topic; a "broadcast" push reaches the topic's other clients (and the sender when its join said
// `self`); the stand-in's own `broadcast` reaches every joined client of the topic.

export interface ChannelMember {
  topic: string;
  joined: boolean;
  /** Sends an event on this member's topic. */
  push(event: string, payload: Record<string, unknown>): void;
  reply(ref: string | null, status: 'ok' | 'error', response: Record<string, unknown>): void;
}

export type ChannelLogEntry =
  | { kind: 'presence'; topic: string; key: string; event: 'track' | 'untrack'; payload: unknown }
  | { kind: 'broadcast'; topic: string; event: string; payload: unknown; from: 'client' | 'stand-in'; delivered: number };

interface MemberState {
  key: string;
  self: boolean;
  tracked: Record<string, unknown> | null;
  ref: number;
}

export interface StandInChannels {
  /** After a join has been answered ok, with the join's config. */
  joined(member: ChannelMember, config: Record<string, unknown>): void;
  /** A client frame other than join, leave and heartbeat; answers whether it was one of these. */
  frame(member: ChannelMember, event: string, ref: string | null, payload: Record<string, unknown>): boolean;
  left(member: ChannelMember): void;
  /** Sends a broadcast event to every joined client of `topic` (the full topic, "realtime:..."). */
  broadcast(topic: string, event: string, payload: unknown): number;
  /** Keys with their tracked metadata, per topic. */
  presence(topic: string): Record<string, unknown>;
}

export function createStandInChannels(log: (entry: ChannelLogEntry) => void): StandInChannels {
  const members = new Map<ChannelMember, MemberState>();
  let nextRef = 1;
  const ofTopic = (topic: string) => [...members.keys()].filter((m) => m.topic === topic && m.joined);
  const metas = (state: MemberState) => ({ metas: [{ phx_ref: String(state.ref), ...state.tracked }] });

  function stateOf(topic: string): Record<string, { metas: unknown[] }> {
    const state: Record<string, { metas: unknown[] }> = {};
    for (const member of ofTopic(topic)) {
      const s = members.get(member)!;
      if (s.tracked) state[s.key] = metas(s);
    }
    return state;
  }

  function diff(topic: string, joins: Record<string, unknown>, leaves: Record<string, unknown>) {
    for (const member of ofTopic(topic)) member.push('presence_diff', { joins, leaves });
  }

  function untrack(member: ChannelMember, state: MemberState) {
    if (!state.tracked) return;
    const leaves = { [state.key]: metas(state) };
    state.tracked = null;
    diff(member.topic, {}, leaves);
  }

  return {
    joined(member, config) {
      const presence = (config.presence ?? {}) as { key?: unknown };
      const broadcast = (config.broadcast ?? {}) as { self?: unknown };
      const key = typeof presence.key === 'string' && presence.key !== '' ? presence.key : `anonymous-${nextRef}`;
      members.set(member, { key, self: broadcast.self === true, tracked: null, ref: nextRef++ });
      member.push('presence_state', stateOf(member.topic));
    },
    frame(member, event, ref, payload) {
      const state = members.get(member);
      if (event === 'presence') {
        if (!state) return member.reply(ref, 'error', { reason: 'not joined' }), true;
        const kind = payload.event === 'untrack' ? 'untrack' : 'track';
        log({ kind: 'presence', topic: member.topic, key: state.key, event: kind, payload: payload.payload ?? null });
        if (kind === 'untrack') untrack(member, state);
        else {
          const tracked = payload.payload;
          state.tracked = tracked !== null && typeof tracked === 'object' ? { ...(tracked as Record<string, unknown>) } : {};
          state.ref = nextRef++;
          diff(member.topic, { [state.key]: metas(state) }, {});
        }
        member.reply(ref, 'ok', {});
        return true;
      }
      if (event === 'broadcast') {
        if (!state) return true;
        const targets = ofTopic(member.topic).filter((m) => m !== member || state.self);
        for (const target of targets) target.push('broadcast', payload);
        log({ kind: 'broadcast', topic: member.topic, event: String(payload.event ?? ''), payload: payload.payload, from: 'client', delivered: targets.length });
        member.reply(ref, 'ok', {});
        return true;
      }
      return false;
    },
    left(member) {
      const state = members.get(member);
      if (!state) return;
      untrack(member, state);
      members.delete(member);
    },
    broadcast(topic, event, payload) {
      const targets = ofTopic(topic);
      for (const target of targets) target.push('broadcast', { type: 'broadcast', event, payload });
      log({ kind: 'broadcast', topic, event, payload, from: 'stand-in', delivered: targets.length });
      return targets.length;
    },
    presence(topic) {
      const out: Record<string, unknown> = {};
      for (const [key, value] of Object.entries(stateOf(topic))) out[key] = value.metas[0];
      return out;
    },
  };
}

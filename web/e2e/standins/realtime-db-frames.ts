// The realtime websocket's frames (Phoenix channels): serializer 1.0.0 objects or 2.0.0 arrays.

export interface Frame {
  join_ref: string | null;
  ref: string | null;
  topic: string;
  event: string;
  payload: Record<string, unknown>;
}

export function decodeFrame(text: string): { frame: Frame; v2: boolean } | null {
  try {
    const value: unknown = JSON.parse(text);
    if (Array.isArray(value)) {
      const [join_ref, ref, topic, event, payload] = value as [string | null, string | null, string, string, Record<string, unknown>];
      return { frame: { join_ref, ref, topic, event, payload: payload ?? {} }, v2: true };
    }
    if (value && typeof value === 'object') return { frame: value as Frame, v2: false };
  } catch {
    // not a frame
  }
  return null;
}

export function encodeFrame(frame: Frame, v2: boolean): string {
  return JSON.stringify(v2 ? [frame.join_ref, frame.ref, frame.topic, frame.event, frame.payload] : frame);
}

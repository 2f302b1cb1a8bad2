/** "webrtc-" + now in ms + "-" + up to nine base-36 digits of a random fraction. */
export function newClientSessionId(now: number = Date.now(), random: number = Math.random()): string {
  const digits = random.toString(36).split('.')[1] ?? '';
  return `webrtc-${now}-${digits.slice(0, 9)}`;
}

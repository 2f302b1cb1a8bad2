import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DISCONNECT_GRACE_MS, watchConnection } from './connection-watch';

class FakePeerConnection extends EventTarget {
  connectionState: RTCPeerConnectionState = 'new';
  signalingState: RTCSignalingState = 'stable';
  enter(state: RTCPeerConnectionState) {
    this.connectionState = state;
    this.dispatchEvent(new Event('connectionstatechange'));
  }
  // As in browsers: closing changes the states without an event.
  close() {
    this.connectionState = 'closed';
    this.signalingState = 'closed';
  }
}

describe('connection watch', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function watched(stopExpected = false) {
    const pc = new FakePeerConnection();
    const asked: string[] = [];
    watchConnection(pc as unknown as RTCPeerConnection, { isStopExpected: () => stopExpected, requestReconnect: (r) => asked.push(r) });
    return { pc, asked };
  }

  it.each([
    // states entered (a number advances the clock), reconnections asked
    [['disconnected', DISCONNECT_GRACE_MS - 1], []],
    [['disconnected', DISCONNECT_GRACE_MS], ['disconnected']],
    [['disconnected', 3000, 'connected', 3000], []],
    [['disconnected', 3000, 'disconnected', 2000], ['disconnected']],
    [['disconnected', 1000, 'failed', DISCONNECT_GRACE_MS], ['failed']],
    // The stop closes the connection during the grace: its timer dies with it.
    [['disconnected', 1000, 'close', DISCONNECT_GRACE_MS], []],
  ] as const)('%j asks %j', (steps, expected) => {
    const { pc, asked } = watched();
    for (const step of steps) {
      if (typeof step === 'number') vi.advanceTimersByTime(step);
      else if (step === 'close') pc.close();
      else pc.enter(step);
    }
    expect(asked).toEqual(expected);
  });

  it('asks nothing while a stop is expected', () => {
    const { pc, asked } = watched(true);
    pc.enter('disconnected');
    vi.advanceTimersByTime(DISCONNECT_GRACE_MS);
    pc.enter('failed');
    expect(asked).toEqual([]);
  });
});

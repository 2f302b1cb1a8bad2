import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { signedInSuite } from '@/lib/auth/testing/signed-in-suite';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { checkCredit } from './check-credit';
import { createCreditState, type CreditState } from './credit-state';
import { CREDIT_UPDATE_EVENT } from './credit-update-event';
import { createMinuteCharger, type MinuteCharger } from './minute-charges';
import { useCredits } from './use-credits';

const CREDIT = '/api/user/credit';
const DECREASE = '/api/user/credit/decrease';

const suite = signedInSuite(CREDIT_UPDATE_EVENT);

describe('the credit check before a Start', () => {
  it.each<[string, FakeAnswer, boolean, boolean, string | undefined]>([
    ['minutes left: the start goes on', { status: 200, body: { minLeft: 12, totalCredits: 600 } }, true, false, undefined],
    ['no minutes left: the credit dialog, no start', { status: 200, body: { minLeft: 0, totalCredits: 600 } }, false, true, undefined],
    ['a debt counts as none left', { status: 200, body: { minLeft: -3, totalCredits: 600 } }, false, true, undefined],
    ['the service is down: the start goes on', { status: 503, body: { message: 'down' } }, true, false, '크레딧 정보를 가져오는 중 오류가 발생했습니다.'],
    ['the service cannot be reached: the start goes on', { fail: 'Failed to fetch' }, true, false, '크레딧 정보를 가져오는 중 오류가 발생했습니다:'],
    ['an answer without minutes: the start goes on', { status: 200, body: { totalCredits: 600 } }, true, false, undefined],
  ])('%s', async (_name, answer, allowed, dialog, logged) => {
    const rest = installFakeRest({ [CREDIT]: [answer] });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const state = createCreditState();
    expect(await checkCredit(state)).toBe(allowed);
    expect(state.get().showCreditWarning).toBe(dialog);
    expect(rest.seen.map((r) => `${r.method} ${r.path} ${r.headers.authorization}`)).toEqual([`GET ${CREDIT} Bearer a1`]);
    expect(errors.mock.calls.map((c) => c[0])).toEqual(logged ? [logged] : []);
  });

  it('keeps the last non-zero total and the latest minutes left', async () => {
    installFakeRest({ [CREDIT]: [{ status: 200, body: { minLeft: 30, totalCredits: 600 } }, { status: 200, body: { minLeft: 29, totalCredits: 0 } }] });
    const state = createCreditState();
    await checkCredit(state);
    await checkCredit(state);
    expect(state.get()).toMatchObject({ creditMinLeft: 29, creditTotalMin: 600 });
  });
});

/** Counts the elapsed seconds of a recording one per second, as the engine's timer does. */
async function record(charger: MinuteCharger, from: number, to: number): Promise<void> {
  for (let s = from; s <= to; s++) {
    charger.observe(s, true);
    await vi.advanceTimersByTimeAsync(1000);
  }
}

function charging(script: FakeAnswer[]) {
  const rest = installFakeRest({ [DECREASE]: script });
  const state: CreditState = createCreditState();
  const recording = { now: true };
  const stops: number[] = [];
  const charger = createMinuteCharger({
    state,
    docNum: () => '42',
    isRecording: () => recording.now,
    stopRecording: () => {
      stops.push(1);
      recording.now = false;
    },
  });
  /** The elapsed second at which each charge went out. */
  const chargedAt: number[] = [];
  const watched = async (from: number, to: number) => {
    for (let s = from; s <= to; s++) {
      const before = rest.to(DECREASE).length;
      if (recording.now) charger.observe(s, true);
      await vi.advanceTimersByTimeAsync(1000);
      if (rest.to(DECREASE).length > before) chargedAt.push(s);
    }
  };
  return { rest, state, charger, stops, chargedAt, watched, recording };
}

describe('charging every started minute', () => {
  it('a recording of 2 min 30 s is charged twice, at 60 s and at 120 s, one minute each for the open document', async () => {
    const c = charging([{ status: 200, body: { minLeft: 9 } }, { status: 200, body: { minLeft: 8 } }]);
    await c.watched(0, 150);
    expect(c.chargedAt).toEqual([60, 120]);
    expect(c.rest.to(DECREASE).map((r) => [r.method, r.body])).toEqual([
      ['POST', '{"docNum":"42","elapsedMinute":1}'],
      ['POST', '{"docNum":"42","elapsedMinute":1}'],
    ]);
    expect(suite.events).toEqual([{ minLeft: 9 }, { minLeft: 8 }]);
    expect(c.state.get().creditMinLeft).toBe(8);
    expect(c.stops).toEqual([]);
  });

  it('a charge that leaves no minutes stops the recording, opens the dialog and tells the views', async () => {
    const c = charging([{ status: 200, body: { minLeft: 1 } }, { status: 200, body: { minLeft: 0 } }]);
    await c.watched(0, 150);
    expect(c.chargedAt).toEqual([60, 120]);
    expect(c.stops).toEqual([1]);
    expect(c.state.get()).toMatchObject({ showCreditWarning: true, creditMinLeft: 0 });
    expect(suite.events).toEqual([{ minLeft: 1 }, { minLeft: 0 }]);
  });

  it('a charge answering 0 after the recording stopped opens no dialog', async () => {
    const c = charging([{ hold: true, status: 200, body: { minLeft: 0 } }]);
    await c.watched(0, 61);
    c.recording.now = false;
    c.rest.releaseAll();
    await vi.advanceTimersByTimeAsync(0);
    expect(c.stops).toEqual([]);
    expect(c.state.get().showCreditWarning).toBe(false);
    expect(suite.events).toEqual([{ minLeft: 0 }]);
  });

  it.each<[string, FakeAnswer, string[]]>([
    ['refused', { status: 500, body: { message: 'no' } }, []],
    ['unreachable', { fail: 'Failed to fetch' }, ['크레딧 차감 중 오류가 발생했습니다:']],
  ])('a %s charge is not repeated; the next minute is charged normally', async (_name, failure, logged) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const c = charging([failure, { status: 200, body: { minLeft: 5 } }]);
    await c.watched(0, 125);
    expect(c.chargedAt).toEqual([60, 120]);
    expect(suite.events).toEqual([{ minLeft: 5 }]);
    expect(errors.mock.calls.map((call) => call[0])).toEqual(logged);
  });

  it('a reload in the middle of minute 3 charges minute 3 once and the next one normally', async () => {
    const c = charging([{ status: 200, body: { minLeft: 50 } }]);
    await c.watched(0, 150);
    // The page reloads: a new charger, and the reopened document sets the elapsed time.
    const after = createMinuteCharger({ state: c.state, docNum: () => '42', isRecording: () => true, stopRecording: () => {} });
    after.elapsedSet(150);
    await record(after, 150, 200);
    expect(c.rest.to(DECREASE)).toHaveLength(3);
  });

  it('nothing is charged while not recording', async () => {
    const c = charging([{ status: 200, body: { minLeft: 5 } }]);
    for (let s = 0; s <= 130; s++) c.charger.observe(s, false);
    await vi.advanceTimersByTimeAsync(0);
    expect(c.rest.to(DECREASE)).toHaveLength(0);
  });
});

describe('the session component\'s credits', () => {
  function mount(elapsedSeconds: number) {
    const stop = vi.fn();
    const view = renderHook((p: { elapsedSeconds: number; recording: boolean }) => useCredits({ ...p, docNum: '7', stopRecording: stop }), {
      initialProps: { elapsedSeconds, recording: false },
    });
    const tick = async (from: number, to: number) => {
      for (let s = from; s <= to; s++) {
        view.rerender({ elapsedSeconds: s, recording: true });
        await act(() => vi.advanceTimersByTimeAsync(1000));
      }
    };
    return { view, tick, stop };
  }

  it('reads the credit at mount; a reopened document counts its minutes as charged, a new one starts again', async () => {
    const rest = installFakeRest({ [CREDIT]: [{ status: 200, body: { minLeft: 40, totalCredits: 100 } }], [DECREASE]: [{ status: 200, body: { minLeft: 39 } }] });
    const { view, tick } = mount(150);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(view.result.current).toMatchObject({ creditMinLeft: 40, creditTotalMin: 100 });
    const chargedAt = async (from: number, to: number) => {
      const at: number[] = [];
      for (let s = from; s <= to; s++) {
        const before = rest.to(DECREASE).length;
        await tick(s, s);
        if (rest.to(DECREASE).length > before) at.push(s);
      }
      return at;
    };
    expect(await chargedAt(151, 185)).toEqual([180]);
    view.rerender({ elapsedSeconds: 185, recording: false });
    view.rerender({ elapsedSeconds: 0, recording: false });
    expect(await chargedAt(1, 61)).toEqual([60]);
    expect(view.result.current.creditMinLeft).toBe(39);
  });

  it('the credit dialog opens on a failed check and closes again', async () => {
    installFakeRest({ [CREDIT]: [{ status: 200, body: { minLeft: 0, totalCredits: 100 } }] });
    const { view } = mount(0);
    let allowed: boolean | undefined;
    await act(async () => {
      allowed = await view.result.current.checkCredit();
    });
    expect(allowed).toBe(false);
    expect(view.result.current.showCreditWarning).toBe(true);
    act(() => view.result.current.closeCreditDialog());
    expect(view.result.current.showCreditWarning).toBe(false);
  });
});

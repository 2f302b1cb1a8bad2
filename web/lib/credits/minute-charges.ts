// Charges every started minute of a recording: one minute each time the elapsed time passes
// 60 s, 120 s, ... The count runs over the whole document, since the elapsed time continues when
// a recording resumes in it.
import type { CreditState } from './credit-state';
import { chargeOneMinute } from './credit-requests';
import { dispatchCreditUpdate } from './credit-update-event';

export interface MinuteChargeContext {
  state: CreditState;
  /** The open document number from the route, when one is open. */
  docNum(): string | undefined;
  /** The recording flag as it is now, read when a charge answers. */
  isRecording(): boolean;
  /** Stops the recording (not user-initiated) when the credit runs out. */
  stopRecording(): Promise<unknown> | void;
}

export interface MinuteCharger {
  /** Every change of the elapsed seconds or of the recording flag. */
  observe(elapsedSeconds: number, recording: boolean): void;
  /**
   * The elapsed time was set rather than counted (a document opened, or reopened after a
   * reload): the minutes up to it count as charged, so none is charged twice and the next whole
   * minute is charged normally.
   */
  elapsedSet(elapsedSeconds: number): void;
}

export function createMinuteCharger(context: MinuteChargeContext): MinuteCharger {
  let lastCharged = 0;

  async function charge(): Promise<void> {
    try {
      const answer = await chargeOneMinute(context.docNum());
      if (answer === null) return;
      context.state.take({ minLeft: answer.minLeft });
      if (answer.minLeft !== undefined && answer.minLeft <= 0 && context.isRecording()) {
        Promise.resolve()
          .then(() => context.stopRecording())
          .catch((error: unknown) => console.error('[Credit] stop after the last minute failed:', error));
        context.state.openCreditDialog();
      }
      dispatchCreditUpdate({ minLeft: answer.minLeft });
    } catch (error) {
      console.error('크레딧 차감 중 오류가 발생했습니다:', error);
    }
  }

  return {
    observe(elapsedSeconds, recording) {
      const minute = Math.floor(elapsedSeconds / 60);
      if (!recording || minute <= 0 || minute === lastCharged) return;
      lastCharged = minute;
      void charge();
    },
    elapsedSet(elapsedSeconds) {
      lastCharged = Math.max(0, Math.floor(elapsedSeconds / 60));
    },
  };
}

import type { CreditState } from './credit-state';
import { readCredit } from './credit-requests';
import { ignoreError } from '@/lib/errors/ignore-error';


/** The credit as the overlay mounts: an OK answer fills the state, failures are ignored. */
export async function loadCredit(state: CreditState): Promise<void> {
  try {
    const credit = await readCredit();
    if (credit) state.take(credit);
  } catch (error) {
    ignoreError('the credit stays unknown until the next check or charge fills it', error);
  }
}

/**
 * The check before a Start. Only a known `minLeft` of 0 or less refuses it (and opens the credit
 * dialog); a credit service that cannot be reached lets the recording start.
 */
export async function checkCredit(state: CreditState): Promise<boolean> {
  try {
    const credit = await readCredit();
    if (credit === null) {
      console.error('크레딧 정보를 가져오는 중 오류가 발생했습니다.');
      return true;
    }
    state.take(credit);
    if (credit.minLeft !== undefined && credit.minLeft <= 0) {
      state.openCreditDialog();
      return false;
    }
    return true;
  } catch (error) {
    console.error('크레딧 정보를 가져오는 중 오류가 발생했습니다:', error);
    return true;
  }
}

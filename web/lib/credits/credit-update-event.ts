// `credit-update` {minLeft}: raised after every successful charge, for the views that show credit.
export const CREDIT_UPDATE_EVENT = 'credit-update';

export interface CreditUpdateDetail {
  minLeft: number | undefined;
}

export function dispatchCreditUpdate(detail: CreditUpdateDetail): void {
  window.dispatchEvent(new CustomEvent<CreditUpdateDetail>(CREDIT_UPDATE_EVENT, { detail }));
}

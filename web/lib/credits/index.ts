export { checkCredit, loadCredit } from './check-credit';
export { createCreditState, type CreditSnapshot, type CreditState } from './credit-state';
export { chargeOneMinute, readCredit, type CreditReading } from './credit-requests';
export { CREDIT_UPDATE_EVENT, dispatchCreditUpdate, type CreditUpdateDetail } from './credit-update-event';
export { createMinuteCharger, type MinuteCharger, type MinuteChargeContext } from './minute-charges';
export { useCredits, useCreditState, type CreditInputs, type Credits } from './use-credits';

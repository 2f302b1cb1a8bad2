'use client';

// The credit state of the session component: read at mount, checked before a Start, charged
// every started minute while recording.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { checkCredit, loadCredit } from './check-credit';
import { createCreditState, type CreditSnapshot, type CreditState } from './credit-state';
import { createMinuteCharger } from './minute-charges';

export interface CreditInputs {
  elapsedSeconds: number;
  recording: boolean;
  docNum: string | undefined;
  stopRecording: () => Promise<unknown> | void;
}

export interface Credits extends CreditSnapshot {
  state: CreditState;
  checkCredit: () => Promise<boolean>;
  openCreditDialog: () => void;
  closeCreditDialog: () => void;
}

export function useCreditState(state: CreditState): CreditSnapshot {
  return useSyncExternalStore(state.subscribe, state.get, state.get);
}

export function useCredits(inputs: CreditInputs): Credits {
  const [state] = useState(createCreditState);
  const latest = useRef(inputs);
  latest.current = inputs;
  const [charger] = useState(() =>
    createMinuteCharger({
      state,
      docNum: () => latest.current.docNum,
      isRecording: () => latest.current.recording,
      stopRecording: () => latest.current.stopRecording(),
    }),
  );
  const snapshot = useCreditState(state);

  useEffect(() => {
    void loadCredit(state);
  }, [state]);

  // The timer only counts while recording, one second at a time: any other change of the
  // elapsed time (the first value, a document opened or reopened, a reset) sets it.
  const previous = useRef<number | undefined>(undefined);
  const { elapsedSeconds, recording } = inputs;
  useEffect(() => {
    const before = previous.current;
    previous.current = elapsedSeconds;
    if (before === undefined || (elapsedSeconds !== before && (!recording || elapsedSeconds < before))) {
      charger.elapsedSet(elapsedSeconds);
    }
    charger.observe(elapsedSeconds, recording);
  }, [charger, elapsedSeconds, recording]);

  const check = useCallback(() => checkCredit(state), [state]);
  return {
    ...snapshot,
    state,
    checkCredit: check,
    openCreditDialog: state.openCreditDialog,
    closeCreditDialog: state.closeCreditDialog,
  };
}

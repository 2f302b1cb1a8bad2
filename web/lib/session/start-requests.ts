// The Start buttons and the auto-start on "/r": what they ask the recording account (credit,
// glossary, document) before the start itself, one request at a time.
import type { EngineContext } from './engine-context';
import { armAutoStart, holdForAutoStart, releaseAutoStartHold, requestStart, settleStartRequest, takeAutoStartMark } from './run-state';
import { DUPLICATE_START_WARNING } from './start-run';
import type { StartOptions } from './types';

export interface StartRequests {
  onStartRecording(): Promise<void>;
  onCreateNewDoc(): Promise<void>;
  /** The auto-start on "/r" (its mark already taken): the glossary, then the start. */
  autoStart(): Promise<void>;
  /** Takes the auto-start mark; answers whether it was set. */
  takeAutoStartMark(): boolean;
}

export function createStartRequests(ctx: EngineContext, start: (options?: StartOptions) => Promise<boolean>): StartRequests {
  const { store, seams } = ctx;

  /**
   * One Start request at a time: a second click while the first still asks the services (credit,
   * glossary, document) is ignored. The start itself guards its own phase.
   */
  async function oneStartRequest<T>(request: () => Promise<T | null>): Promise<T | null> {
    const { next, refused } = requestStart(ctx.state());
    if (refused === 'not-idle') console.warn(DUPLICATE_START_WARNING);
    if (refused) return null;
    ctx.commit(next);
    try {
      return await request();
    } finally {
      ctx.commit(settleStartRequest(ctx.state()));
    }
  }

  const releaseHold = () => ctx.commit(releaseAutoStartHold(ctx.state()));

  async function autoStart(): Promise<void> {
    let terms: string[];
    try {
      terms = await seams.buildGlossaryTerms(ctx.seamContext());
    } catch (error) {
      releaseHold();
      throw error;
    }
    const started = start({ glossaryTerms: terms });
    // The phase has left "idle" (or the start was refused): the phase guards from here.
    releaseHold();
    await started;
  }

  async function onStartRecording(): Promise<void> {
    // Until the stored segments are in, the page does not know what the document holds: the
    // segment indexes and the elapsed time it would send start over as in an empty document.
    if (store.get().documentLoad !== 'none') {
      console.warn(`[WebRTC] Start refused: the open document is ${store.get().documentLoad === 'loading' ? 'still loading' : 'not loaded'}`);
      return;
    }
    if (store.get().minVersion !== null) {
      store.set({ isUpdateDialogOpen: true });
      return;
    }
    const terms = await oneStartRequest(async () => {
      const context = ctx.seamContext();
      if (!(await seams.checkCredit(context))) return null;
      return seams.buildGlossaryTerms(context);
    });
    if (terms === null) return;
    await start({ glossaryTerms: terms });
  }

  async function onCreateNewDoc(): Promise<void> {
    await oneStartRequest(async () => {
      const context = ctx.seamContext();
      if (!(await seams.checkCredit(context))) return null;
      const s = ctx.settings();
      ctx.commit(armAutoStart(ctx.state()));
      const moved = await seams.createDocumentAndRecord(context, {
        mode: s.mode, inputLang: s.inputLang, outputLang: s.outputLang, enableTTS: s.enableTTS,
        deviceId: store.get().selectedMicId || null,
      });
      if (moved) ctx.commit(holdForAutoStart(ctx.state()));
      return null;
    });
  }

  function takeMark(): boolean {
    const { next, taken } = takeAutoStartMark(ctx.state());
    ctx.commit(next);
    return taken;
  }

  return { onStartRecording, onCreateNewDoc, autoStart, takeAutoStartMark: takeMark };
}

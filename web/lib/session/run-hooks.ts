// What a run's pipelines call back: its channels opening, its session events, whether a closing
// is expected, and a reconnection request. Only the live run moves the engine.
import type { PipelineHooks } from '@/lib/media-server/pipeline-hooks';
import { clientPlatform, type SubscribeInputs } from '@/lib/media-server/subscribe-body';
import type { EngineContext } from './engine-context';
import { connect, feedsTranscript, isLive } from './run-state';

function connectedStep(ctx: EngineContext, run: number): void {
  const { store } = ctx;
  // A channel of a superseded or stopped start opening late changes nothing.
  const { next, accepted, first } = connect(ctx.state(), run);
  if (!accepted) return;
  ctx.commit(next, first ? { isTranscriptVisible: true, pttHintResets: store.get().pttHintResets + 1 } : { isTranscriptVisible: true });
  window.dispatchEvent(new CustomEvent('lc-mic-rms-enable', { detail: true }));
}

export function hooksFor(ctx: EngineContext, run: number): PipelineHooks {
  const { seams } = ctx;
  return {
    onConnected: () => connectedStep(ctx, run),
    // A stopped start's channels stay open until its pipelines settle; they feed nothing.
    handleSessionEvent: (source, text) => {
      if (feedsTranscript(ctx.state(), run)) seams.handleSessionEvent(source, text);
    },
    isStopExpected: () => ctx.state().stopExpected || !isLive(ctx.state(), run),
    // A stopped run's connections close late; only the live run may ask for a reconnection.
    // What failed is no end reason of the server: the reconnection asks the server for that.
    requestReconnect: (cause) => {
      if (ctx.state().stopExpected || !isLive(ctx.state(), run)) return;
      console.warn(`[Reconnect] ${cause}`);
      seams.reconnection.trigger();
    },
  };
}

export function subscribeInputs(ctx: EngineContext, glossaryTerms: readonly string[] | undefined): Omit<SubscribeInputs, 'sfuSessionId' | 'trackName'> {
  const s = ctx.settings();
  const snapshot = ctx.store.get();
  const context = ctx.seamContext();
  return {
    inputLangCode: ctx.seams.languageCode(s.inputLang),
    outputLangCode: ctx.seams.languageCode(s.outputLang),
    enableTTS: s.enableTTS,
    desktopEnableTts: s.desktopEnableTts,
    isPushToTalkEnabled: s.isPushToTalkEnabled,
    docNum: context.docNum,
    canBroadcast: context.user?.can_broadcast === true,
    glossaryTerms,
    appChannel: snapshot.appChannel,
    enableDiarization: s.enableDiarization,
    speakerGender: s.speakerGender,
    interpreterVoice: s.interpreterVoice,
    platform: clientPlatform(ctx.shell),
    appVersion: snapshot.appVersion,
  };
}

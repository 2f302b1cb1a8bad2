// The subscribe request that opens an interpretation session, for either pipeline.
import type { PipelineSource } from './pipeline-texts';

export type ClientPlatform = 'macos' | 'windows' | 'web';

/** What the engine knows at the time of the subscribe. */
export interface SubscribeInputs {
  sfuSessionId: string;
  trackName: string;
  /** Codes of the selected languages; undefined when the name has no code. */
  inputLangCode: string | undefined;
  outputLangCode: string | undefined;
  enableTTS: boolean;
  desktopEnableTts: boolean;
  isPushToTalkEnabled: boolean;
  /** The open document number, or null without a document. */
  docNum: string | number | null;
  canBroadcast: boolean;
  glossaryTerms: readonly string[] | undefined;
  appChannel: 'stable' | 'beta';
  enableDiarization: boolean;
  speakerGender: string;
  interpreterVoice: string;
  platform: ClientPlatform;
  appVersion: string | null;
}

export interface SubscribeBody {
  clientSessionId: string;
  trackName: string;
  inputLang: string;
  outputLang: string;
  enableTTS: boolean;
  docNum: string | null;
  enableBroadcast: boolean;
  glossaryTerms?: string[];
  isPushToTalkEnabled: boolean;
  isUseGroq: true;
  enableDiarization: boolean;
  speakerGender: 'female' | 'male' | 'neutral';
  interpreterVoice: string;
  platform: ClientPlatform;
  appVersion: string | null;
}

export function clientPlatform(shell: { isMacApp: boolean; isWindowsApp: boolean }): ClientPlatform {
  if (shell.isMacApp) return 'macos';
  if (shell.isWindowsApp) return 'windows';
  return 'web';
}

export function buildSubscribeBody(source: PipelineSource, inputs: SubscribeInputs): SubscribeBody {
  const mic = source === 'mic';
  const hasDocument = inputs.docNum !== null && inputs.docNum !== '';
  // Fields in the order of the contract's table.
  const body: SubscribeBody = {
    clientSessionId: inputs.sfuSessionId,
    trackName: inputs.trackName,
    inputLang: inputs.inputLangCode ?? 'en',
    outputLang: inputs.outputLangCode ?? 'zh',
    enableTTS: mic ? inputs.isPushToTalkEnabled && inputs.enableTTS : inputs.desktopEnableTts,
    docNum: hasDocument ? (mic ? String(inputs.docNum) : `${inputs.docNum}::desktop`) : null,
    enableBroadcast: inputs.canBroadcast && hasDocument,
    ...(inputs.glossaryTerms && inputs.glossaryTerms.length > 0 ? { glossaryTerms: [...inputs.glossaryTerms] } : {}),
    isPushToTalkEnabled: mic ? inputs.isPushToTalkEnabled : false,
    isUseGroq: true,
    enableDiarization: inputs.appChannel === 'beta' && inputs.enableDiarization,
    speakerGender: mic ? (inputs.speakerGender === 'female' ? 'female' : 'male') : 'neutral',
    interpreterVoice: inputs.interpreterVoice,
    platform: inputs.platform,
    appVersion: inputs.appVersion,
  };
  return body;
}

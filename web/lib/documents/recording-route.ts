import { appRoutes } from '@/lib/config/app-config';

/** What a Start from "/" hands the recording route. */
export interface RecordingStart {
  mode: string;
  inputLang: string;
  outputLang: string;
  enableTTS: boolean;
  /** The selected microphone, when one is. */
  deviceId?: string;
}

/** "/r?doc_num=…&mode=…&rec=true&inputLang=…&outputLang=…&enableTTS=…[&deviceId=…]", every value encoded. */
export function recordingRoute(docNum: string | number, start: RecordingStart): string {
  const query = new URLSearchParams([
    ['doc_num', String(docNum)],
    ['mode', start.mode],
    ['rec', 'true'],
    ['inputLang', start.inputLang],
    ['outputLang', start.outputLang],
    ['enableTTS', String(start.enableTTS)],
  ]);
  if (start.deviceId) query.append('deviceId', start.deviceId);
  return `${appRoutes.record}?${query.toString()}`;
}

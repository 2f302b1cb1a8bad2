// A title for a document started without one, made from its first two segments.
import { apiPaths, readJson, restCall, type GenerateTitleAnswer } from '@/lib/api';
import { UNTITLED } from './create-document';

export interface TranscriptText {
  text: string;
}

/** The text to make a title from: only with exactly two segments and the title "Untitled". */
export function titleSourceText(transcripts: readonly TranscriptText[], title: string): string | null {
  if (transcripts.length !== 2 || title !== UNTITLED) return null;
  const text = transcripts.map((entry) => String(entry.text ?? '').trim()).join(' ').trim();
  return text === '' ? null : text;
}

/** The generated title, or null (failures are logged). */
export async function generateTitle(text: string, outputLang: string): Promise<string | null> {
  try {
    const response = await restCall(apiPaths.main.generateTitle, 'POST', { text, outputLang });
    if (!response.ok) {
      console.error('[Title Generation] API response not ok:', response.status);
      return null;
    }
    const title = (await readJson<GenerateTitleAnswer>(response))?.data?.title as unknown;
    return typeof title === 'string' && title !== '' ? title : null;
  } catch (error) {
    console.error('[Title Generation] Error:', error);
    return null;
  }
}

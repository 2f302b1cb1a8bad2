// Saves the document title 500 ms after its last change, so typing saves once.
import { apiPaths, restCall } from '@/lib/api';
import { dispatchDocListUpdate } from './doc-list-update-event';

export const TITLE_SAVE_DELAY_MS = 500;

export interface TitleSaver {
  /** Every change of the title, also the one made by loading a document. */
  change(title: string): void;
  cancel(): void;
}

/**
 * `docNum` is read at the change: a title still waiting when another document opens is saved to
 * the document it belongs to, never onto the one opened since.
 */
export function createTitleSaver(docNum: () => string | undefined, delayMs = TITLE_SAVE_DELAY_MS): TitleSaver {
  let timer: ReturnType<typeof setTimeout> | undefined;

  async function save(title: string, doc: string | undefined): Promise<void> {
    if (title === '' || doc === undefined || doc === '') return;
    try {
      const response = await restCall(apiPaths.log.docLog, 'POST', { transcriptionTitle: title, docNum: doc });
      if (response.ok) dispatchDocListUpdate({ docNum: doc, title });
      else console.error('제목 업데이트 중 오류가 발생했습니다.');
    } catch (error) {
      console.error('제목 업데이트 중 오류가 발생했습니다:', error);
    }
  }

  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  return {
    change(title) {
      cancel();
      const doc = docNum();
      timer = setTimeout(() => {
        timer = undefined;
        void save(title, doc);
      }, delayMs);
    },
    cancel,
  };
}

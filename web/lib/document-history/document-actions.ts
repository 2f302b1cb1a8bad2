// What the session does when the user picks, deletes or leaves a document from the control bar.
// Plain functions over what they need, so the rules run without React.
import type { DocumentEntry } from '@/lib/api';
import { deleteDocument } from './document-requests';

export interface DocumentActionDeps {
  /** The open document number (query key "doc_num"), or null. */
  openDocNum(): string | null;
  isRecording(): boolean;
  navigate(url: string): void;
  /** Ends whatever the engine holds (peer connections, microphone stream, server sessions). */
  releaseSession(): Promise<void>;
  list(): DocumentEntry[];
  setList(entries: DocumentEntry[]): void;
  /** Tells the user that a deletion failed. */
  deleteFailed(): void;
  remove?: (docNum: number | string) => Promise<boolean>;
}

export interface DocumentActions {
  select(docNum: number | string): void;
  remove(docNum: number | string): Promise<boolean>;
  startNewFlow(): Promise<void>;
}

export function documentUrl(docNum: number | string): string {
  return `/r?${new URLSearchParams({ doc_num: String(docNum) }).toString()}`;
}

export function createDocumentActions(deps: DocumentActionDeps): DocumentActions {
  const remove = deps.remove ?? deleteDocument;
  const isOpen = (docNum: number | string) => deps.openDocNum() === String(docNum);

  async function startNewFlow(): Promise<void> {
    try {
      await deps.releaseSession();
    } catch (error) {
      console.error('[NewFlow] cleanup error:', error);
    }
    deps.navigate('/');
  }

  return {
    select(docNum) {
      if (deps.isRecording() || isOpen(docNum)) return;
      deps.navigate(documentUrl(docNum));
    },
    async remove(docNum) {
      // Deleting the document being recorded would end the recording under the user's hands.
      if (isOpen(docNum) && deps.isRecording()) return false;
      const deleted = await remove(docNum);
      if (!deleted) {
        deps.deleteFailed();
        return false;
      }
      deps.setList(deps.list().filter((entry) => String(entry.doc_num) !== String(docNum)));
      if (isOpen(docNum)) await startNewFlow();
      return true;
    },
    startNewFlow,
  };
}

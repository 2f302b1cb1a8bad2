'use client';

// Uploads one file at a time and follows its processing until the material is ready. The file
// name is shown as text only; a file over the size limit is refused before anything is sent.
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import type { Material } from '@/lib/api';
import { useLanguage } from '@/lib/i18n';
import { ACCEPTED_EXTENSIONS, exceededSizeMb, UploadCancelled, UploadFailure, uploadMaterial, type UploadStage } from '@/lib/materials/upload-flow';
import type { MaterialsApi } from '@/lib/materials/materials-api';
import { SpinnerIcon } from '@/components/ui';

const ERROR_SHOWN_MS = 4000;
const EXTENSION_LIST = ACCEPTED_EXTENSIONS.map((e) => e.slice(1).toUpperCase()).join(', ');
const STAGE_LABEL = { uploading: 'mcStatusUploading', converting: 'mcStatusConverting', extracting: 'mcStatusExtracting' } as const;

export interface MaterialUploadProps {
  onUploadComplete?: (material: Material) => void;
  /** The service calls (tests). */
  api?: MaterialsApi;
}

type View = { kind: 'idle' } | { kind: 'busy'; stage: UploadStage; name: string } | { kind: 'error'; text: string };

export function MaterialUpload({ onUploadComplete, api }: MaterialUploadProps) {
  const { t } = useLanguage();
  const [view, setView] = useState<View>({ kind: 'idle' });
  const input = useRef<HTMLInputElement>(null);
  const run = useRef<AbortController | null>(null);
  const errorTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const onComplete = useRef(onUploadComplete);
  onComplete.current = onUploadComplete;

  useEffect(
    () => () => {
      run.current?.abort();
      clearTimeout(errorTimer.current);
    },
    [],
  );

  const showError = (text: string) => {
    setView({ kind: 'error', text });
    clearTimeout(errorTimer.current);
    errorTimer.current = setTimeout(() => setView({ kind: 'idle' }), ERROR_SHOWN_MS);
  };

  const start = async (file: File) => {
    const exceeded = exceededSizeMb(file.size);
    if (exceeded !== null) return showError(t('mcFileSizeExceeded', { size: exceeded }));
    const controller = new AbortController();
    run.current = controller;
    try {
      const material = await uploadMaterial(file, {
        api,
        signal: controller.signal,
        onStage: (stage) => !controller.signal.aborted && setView({ kind: 'busy', stage, name: file.name }),
      });
      setView({ kind: 'idle' });
      onComplete.current?.(material);
    } catch (error) {
      if (error instanceof UploadCancelled || controller.signal.aborted) return;
      const failure = error instanceof UploadFailure ? error : new UploadFailure('upload', 'failed', String(error));
      if (failure.step === 'upload') {
        console.error('[Material Upload] Error:', failure);
        showError(t('mcUploadFailed'));
      } else {
        console.error('[Material Poll] Error:', failure);
        showError(failure.reason === 'timeout' ? t('mcTimeout') : failure.message || t('mcConversionFailed'));
      }
    } finally {
      if (run.current === controller) run.current = null;
    }
  };

  const chosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Cleared, so that choosing the same file again is a new choice.
    event.target.value = '';
    if (file && view.kind === 'idle') void start(file);
  };

  return (
    <div data-material-upload="" data-upload-state={view.kind === 'busy' ? view.stage : view.kind} className="flex flex-col gap-1">
      <input ref={input} type="file" accept={ACCEPTED_EXTENSIONS.join(',')} className="hidden" onChange={chosen} data-material-file-input="" />
      {view.kind === 'idle' && (
        <>
          <button
            type="button"
            data-no-drag=""
            onClick={() => input.current?.click()}
            className="flex items-center justify-center gap-2 rounded-md border border-dashed border-neutral-400 px-3 py-2 text-sm hover:bg-neutral-500/10"
          >
            <span aria-hidden="true">+</span>
            {t('mcUploadMaterial')}
          </button>
          <p className="text-[11px] text-neutral-500">{EXTENSION_LIST}</p>
          <p className="text-[11px] text-neutral-500">{t('mcUploadHint')}</p>
        </>
      )}
      {view.kind === 'busy' && (
        <div role="status" className="flex items-center gap-2 rounded-md border border-neutral-400 px-3 py-2 text-sm">
          <SpinnerIcon className="h-4 w-4 animate-spin" aria-hidden="true" />
          <span data-upload-label="">{t(STAGE_LABEL[view.stage])}</span>
          <span data-upload-filename="" className="min-w-0 truncate text-neutral-500">
            {view.name}
          </span>
        </div>
      )}
      {view.kind === 'error' && (
        <div role="alert" data-upload-error="" className="rounded-md border border-red-500 bg-red-500/10 px-3 py-2 text-sm text-red-600">
          {view.text || t('mcStatusError')}
        </div>
      )}
    </div>
  );
}

'use client';

// The reference-materials section of the browser sidebar: its own list, loaded when it appears.
import { useState } from 'react';
import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { Button, SpinnerIcon } from '@/components/ui';
import type { Material } from '@/lib/api';
import { useLanguage } from '@/lib/i18n';
import { MATERIAL_LIST_EVENT } from '@/lib/materials/selection';
import { SIDEBAR_MATERIALS_LOG, useMaterials } from '@/lib/materials/use-materials';
import type { MaterialsApi } from '@/lib/materials/materials-api';
import { GlossaryEditor } from './GlossaryEditor';
import { MaterialUpload } from './MaterialUpload';

const STAGE_TEXT = { uploading: 'hsStatusUploading', converting: 'hsStatusConverting', extracting: 'hsStatusExtracting', error: 'hsStatusError' } as const;
const BUSY = new Set(['uploading', 'converting', 'extracting']);

export interface MaterialsSidebarSectionProps {
  /** The gear button: opens or closes the settings dialog. */
  onToggleSettings?: () => void;
  api?: MaterialsApi;
}

export function MaterialsSidebarSection({ onToggleSettings, api }: MaterialsSidebarSectionProps) {
  const { t } = useLanguage();
  const materials = useMaterials(SIDEBAR_MATERIALS_LOG, api);
  const [editing, setEditing] = useState<Material | null>(null);
  const [deleting, setDeleting] = useState<Material | null>(null);
  const ready = materials.materials.filter((m) => m.status === 'ready').length;
  const picked = materials.selected.length;
  const counts = ready === 0 ? '' : picked > 0 ? ` (${picked}/${ready} ${t('hsSelectedSuffix')})` : ` (${ready})`;

  return (
    <section data-materials-sidebar="" className="flex flex-col gap-2">
      <header className="flex items-center justify-between text-sm font-semibold">
        <span data-materials-heading="">
          {t('hsReferenceMaterials')}
          {counts}
        </span>
        <button type="button" title={t('hsSettings')} aria-label={t('hsOpenSettings')} onClick={onToggleSettings} className="px-1">
          ⚙
        </button>
      </header>
      <ul className="flex flex-col gap-1">
        {materials.materials.map((material) => {
          const isReady = material.status === 'ready';
          const selected = materials.isSelected(material.id);
          const stage = STAGE_TEXT[material.status as keyof typeof STAGE_TEXT];
          return (
            <li
              key={String(material.id)}
              data-material-entry={String(material.id)}
              data-status={material.status}
              className={`group flex items-start gap-2 rounded-md p-1 text-sm ${isReady ? 'cursor-pointer hover:bg-neutral-500/10' : ''}`}
              onClick={() => isReady && setEditing(material)}
            >
              {isReady && (
                <input
                  type="checkbox"
                  aria-label={selected ? t('hsDeselectMaterial') : t('hsSelectMaterial')}
                  checked={selected}
                  onClick={(e) => e.stopPropagation()}
                  onChange={() => materials.toggle(material)}
                  data-material-select=""
                />
              )}
              <div className="min-w-0 flex-1">
                <div className="text-xs text-neutral-500" data-material-top="">
                  {isReady ? `${material.glossary?.length ?? 0}${t('hsTermCountSuffix')}` : stage ? t(stage) : ''}
                </div>
                <div className={`truncate ${material.status === 'error' ? 'text-red-500' : ''}`} data-material-name="">
                  {material.filename}
                </div>
              </div>
              {BUSY.has(material.status) ? (
                <SpinnerIcon className="h-4 w-4 animate-spin" aria-hidden="true" />
              ) : (
                <button
                  type="button"
                  aria-label={t('hsDeleteMaterial')}
                  className="opacity-0 group-hover:opacity-100 focus:opacity-100"
                  onClick={(e) => {
                    e.stopPropagation();
                    setDeleting(material);
                  }}
                  data-material-delete=""
                >
                  ×
                </button>
              )}
            </li>
          );
        })}
      </ul>
      <MaterialUpload
        api={api}
        onUploadComplete={(material) => {
          materials.prepend(material);
          window.dispatchEvent(new Event(MATERIAL_LIST_EVENT));
        }}
      />
      <GlossaryEditor
        isOpen={editing !== null}
        material={editing}
        api={api}
        onClose={() => setEditing(null)}
        onUpdate={(id, glossary) => materials.replaceGlossary(id, glossary)}
      />
      <OverlayDialog open={deleting !== null} onOpenChange={(open) => !open && setDeleting(null)} label={t('hsDeleteMaterialTitle')}>
        <div className="flex max-w-sm flex-col gap-4" data-material-delete-dialog="">
          <h2 className="text-lg font-semibold">{t('hsDeleteMaterialTitle')}</h2>
          <p className="whitespace-pre-line text-sm">{t('hsDeleteMaterialDescription')}</p>
          <div className="flex justify-end gap-2">
            <Button type="button" variant="outline" onClick={() => setDeleting(null)}>
              Cancel
            </Button>
            <Button
              type="button"
              variant="destructive"
              onClick={() => {
                const material = deleting;
                setDeleting(null);
                if (material) void materials.remove(material.id);
              }}
            >
              Delete
            </Button>
          </div>
        </div>
      </OverlayDialog>
    </section>
  );
}

'use client';

// The Materials category of the desktop settings panel. The session component owns the list
// (`useMaterials`) and hands it in; while recording nothing here can be changed.
import { useState } from 'react';
import { Button } from '@/components/ui';
import type { Material } from '@/lib/api';
import { useLanguage } from '@/lib/i18n';
import { MATERIAL_LIST_EVENT, sameId, type MaterialId } from '@/lib/materials/selection';
import type { MaterialsController } from '@/lib/materials/use-materials';
import { GlossaryEditor } from './GlossaryEditor';
import { MaterialUpload } from './MaterialUpload';

const STAGE_TEXT = { uploading: 'cbStatusUploading', converting: 'cbStatusOcr', extracting: 'cbStatusExtracting', error: 'cbStatusError' } as const;

export interface MaterialsSettingsListProps {
  materials: MaterialsController;
  isRecording: boolean;
}

export function MaterialsSettingsList({ materials, isRecording }: MaterialsSettingsListProps) {
  const { t } = useLanguage();
  const [editing, setEditing] = useState<Material | null>(null);
  const [confirming, setConfirming] = useState<MaterialId | null>(null);
  const readyCount = materials.materials.filter((m) => m.status === 'ready').length;

  return (
    <section data-materials-settings="" className="flex flex-col gap-3">
      <h3 className="text-base font-semibold">{t('ovCatMaterials')}</h3>
      {isRecording && (
        <p data-materials-locked="" className="text-sm text-amber-600">
          {t('ovLockedDuringRecording')}
        </p>
      )}
      <p className="text-sm">{t('cbMaterialsCount', { count: readyCount })}</p>
      {!isRecording && <MaterialUpload onUploadComplete={() => window.dispatchEvent(new Event(MATERIAL_LIST_EVENT))} />}
      {materials.materials.length === 0 ? (
        <p className="text-sm text-neutral-500">{t('cbNoMaterials')}</p>
      ) : (
        <ul data-materials-list="" className="flex max-h-[280px] flex-col gap-1 overflow-y-auto">
          {materials.materials.map((material) => {
            const ready = material.status === 'ready';
            const selected = materials.isSelected(material.id);
            const stage = STAGE_TEXT[material.status as keyof typeof STAGE_TEXT];
            return (
              <li key={String(material.id)} data-material-row={String(material.id)} data-status={material.status} className="flex items-center gap-2 text-sm">
                <input
                  type="checkbox"
                  aria-label={selected ? t('cbDeselect') : t('cbSelect')}
                  checked={selected}
                  disabled={!ready || isRecording}
                  onChange={() => materials.toggle(material)}
                  data-material-select=""
                />
                <span className="min-w-0 flex-1 truncate" data-material-name="">
                  {material.filename}
                </span>
                {!ready && stage && <span className="text-xs text-neutral-500" data-material-stage="">{t(stage)}</span>}
                {ready && !isRecording && (
                  <Button type="button" size="sm" variant="ghost" onClick={() => setEditing(material)} data-material-edit="">
                    {t('cbEditGlossary')}
                  </Button>
                )}
                {!isRecording &&
                  (confirming !== null && sameId(confirming, material.id) ? (
                    <>
                      <Button
                        type="button"
                        size="sm"
                        variant="destructive"
                        onClick={() => void materials.remove(material.id).then(() => setConfirming(null))}
                        data-material-delete-confirm=""
                      >
                        {t('cbDelete')}
                      </Button>
                      <Button type="button" size="sm" variant="ghost" onClick={() => setConfirming(null)}>
                        {t('cbCancel')}
                      </Button>
                    </>
                  ) : (
                    <Button type="button" size="sm" variant="ghost" aria-label={t('cbDelete')} onClick={() => setConfirming(material.id)} data-material-delete="">
                      ×
                    </Button>
                  ))}
              </li>
            );
          })}
        </ul>
      )}
      <GlossaryEditor
        isOpen={editing !== null && !isRecording}
        material={editing}
        onClose={() => setEditing(null)}
        onUpdate={(id, glossary) => materials.replaceGlossary(id, glossary)}
      />
    </section>
  );
}

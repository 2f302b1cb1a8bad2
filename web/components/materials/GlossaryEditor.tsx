'use client';

// Edits one material's terms in a draft; only Save sends them, the whole list at once. Closing in
// any other way drops the draft, so reopening shows the saved terms.
import { useEffect, useRef, useState } from 'react';
import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { Button, Input } from '@/components/ui';
import type { Material } from '@/lib/api';
import { useLanguage } from '@/lib/i18n';
import { addTerm, cancelEdit, confirmEdit, deleteTerm, openDraft, startEdit, type GlossaryDraft } from '@/lib/materials/glossary-edit';
import { materialsApi, type MaterialsApi } from '@/lib/materials/materials-api';
import type { MaterialId } from '@/lib/materials/selection';

export interface GlossaryEditorProps {
  isOpen: boolean;
  material: Material | null;
  onClose: () => void;
  onUpdate?: (id: MaterialId, glossary: string[]) => void;
  api?: MaterialsApi;
}

export function GlossaryEditor({ isOpen, material, onClose, onUpdate, api = materialsApi }: GlossaryEditorProps) {
  const { t } = useLanguage();
  const [draft, setDraft] = useState<GlossaryDraft>(() => openDraft(material?.glossary));
  const [adding, setAdding] = useState('');
  const [editText, setEditText] = useState('');
  const [saving, setSaving] = useState(false);
  const addField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!isOpen || !material) return;
    setDraft(openDraft(material.glossary));
    setAdding('');
    setEditText('');
  }, [isOpen, material]);

  if (!material) return null;

  const add = () => {
    const result = addTerm(draft, adding);
    setDraft(result.draft);
    if (result.clear) {
      setAdding('');
      addField.current?.focus();
    }
  };
  const edit = (index: number) => {
    setDraft(startEdit(draft, index));
    setEditText(draft.terms[index] ?? '');
  };
  const save = async () => {
    setSaving(true);
    try {
      const response = await api.saveGlossary(material.id, draft.terms);
      if (response.ok) {
        onUpdate?.(material.id, draft.terms);
        setDraft({ ...draft, dirty: false });
        onClose();
      }
    } catch (error) {
      console.error('[Glossary Edit] Save error:', error);
    } finally {
      setSaving(false);
    }
  };

  return (
    <OverlayDialog open={isOpen} onOpenChange={(open) => !open && onClose()} label={material.filename}>
      <div data-glossary-editor="" className="flex w-[28rem] max-w-full flex-col gap-3">
        <h2 className="break-all text-lg font-semibold">{material.filename}</h2>
        <p className="text-sm text-neutral-500">{t('mcGlossaryDescription', { count: draft.terms.length })}</p>
        <div className="flex gap-2" data-no-drag="">
          <Input
            ref={addField}
            value={adding}
            placeholder={t('mcAddTermPlaceholder')}
            onChange={(e) => setAdding(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                add();
              }
            }}
            data-glossary-add-field=""
          />
          <Button type="button" onClick={add} disabled={adding.trim() === ''}>
            {t('mcAdd')}
          </Button>
        </div>
        <ul data-glossary-terms="" className="flex max-h-[360px] flex-col gap-1 overflow-y-auto" data-no-drag="">
          {draft.terms.length === 0 && <li className="text-sm text-neutral-500">{t('mcNoTerms')}</li>}
          {draft.terms.map((term, index) => (
            <li key={`${index}:${term}`} data-glossary-term={index} className="flex items-center gap-2 text-sm">
              {draft.editing === index ? (
                <>
                  <Input
                    autoFocus
                    value={editText}
                    onChange={(e) => setEditText(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') {
                        e.preventDefault();
                        setDraft(confirmEdit(draft, editText));
                      } else if (e.key === 'Escape') {
                        // The edit ends; the dialog stays.
                        e.preventDefault();
                        e.stopPropagation();
                        e.nativeEvent.stopImmediatePropagation();
                        setDraft(cancelEdit(draft));
                      }
                    }}
                    data-glossary-edit-field=""
                  />
                  <Button type="button" size="sm" onClick={() => setDraft(confirmEdit(draft, editText))}>
                    {t('mcConfirm')}
                  </Button>
                  <Button type="button" size="sm" variant="ghost" onClick={() => setDraft(cancelEdit(draft))}>
                    {t('mcCancel')}
                  </Button>
                </>
              ) : (
                <>
                  <button type="button" className="min-w-0 flex-1 truncate text-left" onClick={() => edit(index)} data-glossary-term-text="">
                    {term}
                  </button>
                  <Button type="button" size="sm" variant="ghost" onClick={() => edit(index)}>
                    {t('mcEdit')}
                  </Button>
                </>
              )}
              <Button type="button" size="sm" variant="ghost" onClick={() => setDraft(deleteTerm(draft, index))}>
                {t('mcDelete')}
              </Button>
            </li>
          ))}
        </ul>
        <div className="flex justify-end gap-2">
          <Button type="button" variant="outline" onClick={onClose} data-glossary-close="">
            {draft.dirty ? t('mcCancel') : t('mcClose')}
          </Button>
          {draft.dirty && (
            <Button type="button" onClick={() => void save()} disabled={saving} data-glossary-save="">
              {saving ? t('mcSaving') : t('mcSave')}
            </Button>
          )}
        </div>
      </div>
    </OverlayDialog>
  );
}

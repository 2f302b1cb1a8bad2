'use client';

import { useState } from 'react';
import { Button, Input } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import type { TemplateFields } from '@/lib/summary';

export interface SummaryTemplateFormProps {
  initial?: TemplateFields;
  /** Sends the trimmed fields; the form shows "Saving..." until it settles. */
  onSave(fields: TemplateFields): Promise<unknown>;
  onCancel(): void;
}

export function SummaryTemplateForm({ initial, onSave, onCancel }: SummaryTemplateFormProps) {
  const { t } = useLanguage();
  const [name, setName] = useState(initial?.name ?? '');
  const [prompt, setPrompt] = useState(initial?.promptTemplate ?? '');
  const [saving, setSaving] = useState(false);
  const complete = name.trim() !== '' && prompt.trim() !== '';

  const save = async () => {
    setSaving(true);
    try {
      await onSave({ name: name.trim(), promptTemplate: prompt.trim() });
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      data-summary-template-form=""
      className="flex flex-col gap-3"
      onSubmit={(event) => {
        event.preventDefault();
        if (complete && !saving) void save();
      }}
    >
      <label className="flex flex-col gap-1 text-sm font-medium">
        {t('smTemplateName')}
        <Input value={name} placeholder={t('smTemplateNamePlaceholder')} onChange={(e) => setName(e.target.value)} />
      </label>
      <label className="flex flex-col gap-1 text-sm font-medium">
        {t('smPromptLabel')}
        <textarea
          rows={6}
          value={prompt}
          placeholder={t('smPromptPlaceholder')}
          onChange={(e) => setPrompt(e.target.value)}
          className="rounded-md border px-3 py-2 text-sm font-normal dark:bg-neutral-900"
        />
      </label>
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" onClick={onCancel}>{t('smCancel')}</Button>
        <Button type="submit" disabled={!complete || saving}>{saving ? t('smSaving') : t('smSave')}</Button>
      </div>
    </form>
  );
}

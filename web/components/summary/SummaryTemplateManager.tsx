'use client';

// The dialog that lists, creates, edits and deletes the account's summary templates. It keeps no
// state between openings: the caller mounts it only while it is open.
import { useState } from 'react';
import { Button } from '@/components/ui';
import { DialogFocus } from '@/components/ui/dialog-focus';
import { useEscapeStack } from '@/lib/hooks/use-escape-stack';
import { useLanguage } from '@/lib/i18n';
import type { SummaryTemplate } from '@/lib/api';
import type { SummaryController } from '@/lib/summary';
import { PencilIcon, TrashIcon } from './icons';
import { SummaryTemplateForm } from './SummaryTemplateForm';

const PROMPT_PREVIEW_CHARS = 60;

type View = { kind: 'list' } | { kind: 'create' } | { kind: 'edit'; template: SummaryTemplate };

export interface SummaryTemplateManagerProps {
  templates: readonly SummaryTemplate[];
  controller: Pick<SummaryController, 'createTemplate' | 'updateTemplate' | 'deleteTemplate'>;
  onClose(): void;
}

export function SummaryTemplateManager({ templates, controller, onClose }: SummaryTemplateManagerProps) {
  const { t } = useLanguage();
  const [view, setView] = useState<View>({ kind: 'list' });
  useEscapeStack(true, onClose);
  const toList = () => setView({ kind: 'list' });

  const title = view.kind === 'list' ? t('smManageTitle') : view.kind === 'create' ? t('smCreateTitle') : t('smEditTitle');
  return (
    <div data-summary-template-manager="" className="fixed inset-0 z-50 flex items-center justify-center bg-black/50" onClick={onClose}>
      <DialogFocus>
        <div
          role="dialog"
          aria-modal="true"
          aria-label={title}
          className="w-[min(32rem,92vw)] rounded-lg bg-white p-5 shadow-xl dark:bg-neutral-900"
          onClick={(event) => event.stopPropagation()}
        >
          <h2 className="mb-4 text-lg font-semibold">{title}</h2>
          {view.kind === 'list' && (
            <>
              {templates.length === 0 ? (
                <div data-no-templates="" className="rounded-md border border-dashed p-6 text-center text-sm text-neutral-500">{t('smNoTemplates')}</div>
              ) : (
                <ul className="flex max-h-80 flex-col gap-2 overflow-y-auto">
                  {templates.map((template) => (
                    <li key={template.id} data-template-row={template.id} className="flex items-start gap-2 rounded-md border p-3">
                      <div className="min-w-0 flex-1">
                        <div data-template-name="" className="truncate font-medium">{template.name}</div>
                        <div data-template-prompt="" className="break-words text-xs text-neutral-500">
                          {`${template.prompt_template.slice(0, PROMPT_PREVIEW_CHARS)}…`}
                        </div>
                      </div>
                      <Button variant="ghost" size="icon" title={t('smEditTooltip')} aria-label={t('smEditTooltip')} onClick={() => setView({ kind: 'edit', template })}>
                        <PencilIcon className="h-4 w-4" />
                      </Button>
                      <Button
                        variant="ghost"
                        size="icon"
                        title={t('smDeleteTooltip')}
                        aria-label={t('smDeleteTooltip')}
                        onClick={() => {
                          if (window.confirm(t('smDeleteConfirm'))) void controller.deleteTemplate(template.id);
                        }}
                      >
                        <TrashIcon className="h-4 w-4" />
                      </Button>
                    </li>
                  ))}
                </ul>
              )}
              <Button variant="outline" className="mt-4 w-full" onClick={() => setView({ kind: 'create' })}>{t('smAddTemplate')}</Button>
            </>
          )}
          {view.kind === 'create' && (
            <SummaryTemplateForm onCancel={toList} onSave={(fields) => controller.createTemplate(fields).finally(toList)} />
          )}
          {view.kind === 'edit' && (
            <SummaryTemplateForm
              initial={{ name: view.template.name, promptTemplate: view.template.prompt_template }}
              onCancel={toList}
              onSave={(fields) => controller.updateTemplate(view.template.id, fields).finally(toList)}
            />
          )}
        </div>
      </DialogFocus>
    </div>
  );
}

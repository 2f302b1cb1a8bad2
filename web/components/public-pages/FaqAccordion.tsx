'use client';

import { useState } from 'react';
import { ChevronDownIcon } from '@/components/ui';
import { useLanguage, type TextKey } from '@/lib/i18n';

const ITEMS: ReadonlyArray<{ question: TextKey; answer: TextKey }> = [
  { question: 'faq1Question', answer: 'faq1Answer' },
  { question: 'faq2Question', answer: 'faq2Answer' },
  { question: 'faq3Question', answer: 'faq3Answer' },
];

/** At most one answer is open at a time. */
export function FaqAccordion() {
  const { t } = useLanguage();
  const [open, setOpen] = useState<number | null>(null);
  return (
    <section data-landing-faq className="mx-auto w-full max-w-3xl px-6 py-16">
      <h2 className="mb-8 text-center text-3xl font-bold">{t('faqTitle')}</h2>
      <ul className="divide-y divide-gray-200 border-y border-gray-200">
        {ITEMS.map((item, index) => {
          const expanded = open === index;
          return (
            <li key={item.question} data-faq-item={index + 1} data-open={expanded ? '1' : '0'}>
              <button
                type="button"
                aria-expanded={expanded}
                onClick={() => setOpen(expanded ? null : index)}
                className="flex w-full items-center justify-between py-5 text-left font-semibold"
              >
                {t(item.question)}
                <ChevronDownIcon className={`h-5 w-5 shrink-0 transition-transform ${expanded ? 'rotate-180' : ''}`} />
              </button>
              {expanded && <p className="pb-5 text-gray-600">{t(item.answer)}</p>}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

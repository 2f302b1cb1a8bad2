'use client';

import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { activeSectionIndex } from '@/lib/public-pages/landing';

export interface LegalSection {
  id: string;
  title: string;
  body: ReactNode;
}

export interface LegalText {
  name: string;
  heading: string;
  effectiveDate: string;
  lastUpdated: string;
  sections: readonly LegalSection[];
}

/** A long legal text with a table of contents that follows the reader. */
export function LegalDocument({ document: text }: { document: LegalText }) {
  const [active, setActive] = useState(text.sections[0]?.id ?? '');

  const follow = useCallback(() => {
    const tops = text.sections.map((s) => window.document.getElementById(s.id)?.getBoundingClientRect().top ?? Number.NaN);
    const index = activeSectionIndex(tops);
    if (index !== null) setActive(text.sections[index].id);
  }, [text]);

  useEffect(() => {
    follow();
    window.addEventListener('scroll', follow, { passive: true });
    return () => window.removeEventListener('scroll', follow);
  }, [follow]);

  const jump = (id: string) => window.document.getElementById(id)?.scrollIntoView({ behavior: 'smooth', block: 'start' });

  return (
    <main data-legal-document={text.name} className="mx-auto flex w-full max-w-6xl gap-10 px-6 py-12">
      <nav data-legal-toc className="sticky top-6 hidden h-fit w-64 shrink-0 lg:block">
        <p className="mb-3 text-sm font-semibold uppercase tracking-wide text-gray-500">Table of Contents</p>
        <ul className="flex flex-col gap-1 text-sm">
          {text.sections.map((section) => (
            <li key={section.id}>
              <button
                type="button"
                data-toc-entry={section.id}
                data-active={active === section.id ? '1' : '0'}
                onClick={() => jump(section.id)}
                className={`w-full rounded px-2 py-1 text-left ${
                  active === section.id ? 'bg-[#2166A4]/10 font-semibold text-[#2166A4]' : 'text-gray-600 hover:text-gray-900'
                }`}
              >
                {section.title}
              </button>
            </li>
          ))}
        </ul>
      </nav>
      <article className="min-w-0 flex-1">
        <h1 className="text-3xl font-bold">{text.heading}</h1>
        <p className="mt-2 text-sm text-gray-500">Effective date: {text.effectiveDate}</p>
        <p className="text-sm text-gray-500">Last updated: {text.lastUpdated}</p>
        {text.sections.map((section) => (
          <section key={section.id} id={section.id} className="mt-10 scroll-mt-6">
            <h2 className="mb-3 text-xl font-semibold">{section.title}</h2>
            <div className="flex flex-col gap-3 leading-relaxed text-gray-700">{section.body}</div>
          </section>
        ))}
      </article>
    </main>
  );
}

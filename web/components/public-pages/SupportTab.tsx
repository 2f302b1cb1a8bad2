'use client';

import Link from 'next/link';
import { useEffect, useState } from 'react';
import { supportEmail } from '@/lib/i18n/texts/deployment';

const CONTACTS = [
  { kind: 'general', title: 'General Support', text: 'Questions about your account, credits or how to use Vemora.', subject: 'Support request' },
  { kind: 'problem', title: 'Report a Problem', text: 'Something does not work as it should? Tell us what happened.', subject: 'Problem report' },
  { kind: 'feature', title: 'Feature Requests', text: 'Ideas that would make Vemora more useful to you.', subject: 'Feature request' },
] as const;

const QUESTIONS = [
  ['The app does not hear the meeting.', 'Check that the meeting plays through the speakers or headset that your computer uses by default, then start the recording again.'],
  ['Other participants cannot hear the interpretation.', 'Turn on Meeting Interpretation Mode and choose "Vemora Virtual Mic" as the microphone of your meeting application.'],
  ['How are credits charged?', 'Every started minute of a recording uses one minute of credit. Your remaining minutes are shown in the settings.'],
] as const;

const mailto = (subject: string) => `mailto:${supportEmail}?subject=${encodeURIComponent(subject)}`;

/** What the visitor's browser reports, for a problem report. */
function useSystemInformation(): Array<[string, string]> {
  const [info, setInfo] = useState<Array<[string, string]>>([]);
  useEffect(() => {
    setInfo([
      ['Browser', navigator.userAgent],
      ['Platform', navigator.platform || 'unknown'],
      ['Language', navigator.language || 'unknown'],
      ['Screen', `${window.screen.width} × ${window.screen.height}`],
    ]);
  }, []);
  return info;
}

export function SupportTab() {
  const system = useSystemInformation();
  return (
    <main data-support-center className="mx-auto w-full max-w-5xl px-6 py-12">
      <h1 className="text-3xl font-bold">Vemora Support Center</h1>
      <p className="mt-2 text-gray-600">We are here to help. Choose how you would like to reach us.</p>

      <div className="mt-8 grid gap-4 md:grid-cols-3">
        {CONTACTS.map((contact) => (
          <a
            key={contact.kind}
            data-support-contact={contact.kind}
            href={mailto(contact.subject)}
            className="flex flex-col gap-2 rounded-2xl border border-gray-200 p-5 hover:border-[#2166A4]"
          >
            <span className="font-semibold">{contact.title}</span>
            <span className="text-sm text-gray-600">{contact.text}</span>
            <span className="text-sm text-[#2166A4]">{supportEmail}</span>
          </a>
        ))}
      </div>

      <section className="mt-12">
        <h2 className="text-xl font-semibold">Response Times</h2>
        <ul className="mt-3 list-disc pl-6 text-gray-700">
          <li>General questions: within 2 business days</li>
          <li>Problem reports: within 1 business day</li>
          <li>Feature requests: we read every one and answer when we plan it</li>
        </ul>
      </section>

      <section className="mt-12">
        <h2 className="text-xl font-semibold">Frequently Asked Questions</h2>
        <dl className="mt-3 flex flex-col gap-4">
          {QUESTIONS.map(([question, answer]) => (
            <div key={question}>
              <dt className="font-medium">{question}</dt>
              <dd className="text-gray-600">{answer}</dd>
            </div>
          ))}
        </dl>
      </section>

      <section className="mt-12">
        <h2 className="text-xl font-semibold">Further Resources</h2>
        <ul className="mt-3 flex flex-col gap-1 text-[#2166A4]">
          <li><Link href="/landing?tab=privacy">Privacy Policy</Link></li>
          <li><Link href="/landing?tab=terms">Terms of Use</Link></li>
          <li><Link href="/download">Mobile application</Link></li>
        </ul>
      </section>

      <section data-support-system className="mt-12 rounded-2xl bg-gray-50 p-5">
        <h2 className="text-xl font-semibold">System Information</h2>
        <p className="mt-1 text-sm text-gray-600">Include these lines in a problem report.</p>
        <dl className="mt-3 grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1 text-sm">
          {system.map(([name, value]) => (
            <div key={name} className="contents">
              <dt className="font-medium">{name}</dt>
              <dd className="break-all font-mono text-gray-700">{value}</dd>
            </div>
          ))}
        </dl>
      </section>

      <div className="mt-12 flex flex-col items-center gap-3 text-center">
        <p className="text-gray-600">Still need help?</p>
        <a
          data-support-contact-button
          href={mailto('Support request')}
          className="inline-flex h-11 items-center rounded-lg bg-[#2166A4] px-6 font-semibold text-white"
        >
          Contact Support
        </a>
      </div>
    </main>
  );
}

import { legalEmail } from '@/lib/i18n/texts/deployment';
import type { LegalText } from './LegalDocument';

export const termsOfUse: LegalText = {
  name: 'terms',
  heading: 'Terms of Use for Vemora',
  effectiveDate: 'January 1, 2025',
  lastUpdated: 'January 1, 2025',
  sections: [
    {
      id: 'introduction',
      title: '1. Introduction and Acceptance',
      body: <p>These terms govern your use of the Vemora desktop application, website and live-share viewer. By using them you accept these terms.</p>,
    },
    {
      id: 'definitions',
      title: '2. Definitions',
      body: <p>"Service" means Vemora's interpretation, captioning, summary and sharing features; "Content" means the audio, text and files you process with the Service; "Credits" means the interpretation minutes on your account.</p>,
    },
    {
      id: 'account',
      title: '3. Account Registration',
      body: <p>You need an account to use the desktop application. Keep your sign-in details to yourself and tell us at once if you suspect that someone else uses your account.</p>,
    },
    {
      id: 'service-description',
      title: '4. Service Description',
      body: <p>Vemora interprets speech in real time with machine translation and speech synthesis. Its results may contain errors and are no substitute for a professional interpreter where accuracy is critical.</p>,
    },
    {
      id: 'usage-rules',
      title: '5. Acceptable Use',
      body: <p>Use the Service only for content you are allowed to record and process, and tell the participants of a meeting when you interpret or share it.</p>,
    },
    {
      id: 'prohibited',
      title: '6. Prohibited Activities',
      body: <p>Do not use the Service to break the law, to infringe the rights of others, to interfere with the Service or its infrastructure, or to resell it without our permission.</p>,
    },
    {
      id: 'intellectual-property',
      title: '7. Intellectual Property',
      body: <p>You keep the rights to your Content. The Service, its software and its brand remain ours and our licensors'.</p>,
    },
    {
      id: 'third-party',
      title: '8. Third-Party Services',
      body: <p>The Service works alongside meeting applications and relies on providers of its own; their terms apply to your use of them.</p>,
    },
    {
      id: 'payment',
      title: '9. Payment and Billing',
      body: <p>Every started minute of a recording uses one credit minute. Paid plans are billed in advance through the website; prices are shown before you buy.</p>,
    },
    {
      id: 'termination',
      title: '10. Termination',
      body: <p>You may close your account at any time. We may suspend an account that breaks these terms, after notice where the law requires it.</p>,
    },
    {
      id: 'disclaimers',
      title: '11. Disclaimers',
      body: <p>The Service is provided "as is" and "as available", without warranties beyond those that the law requires.</p>,
    },
    {
      id: 'limitation',
      title: '12. Limitation of Liability',
      body: <p>To the extent the law allows, we are not liable for indirect or consequential damages, and our total liability is limited to the amount you paid us in the preceding twelve months.</p>,
    },
    {
      id: 'indemnification',
      title: '13. Indemnification',
      body: <p>You will hold us harmless from claims that arise from Content you process or from your breach of these terms.</p>,
    },
    {
      id: 'governing-law',
      title: '14. Governing Law',
      body: <p>These terms are governed by the laws of the Republic of Korea, without regard to its conflict-of-law rules, unless the law of your residence requires otherwise.</p>,
    },
    {
      id: 'changes',
      title: '15. Changes to Terms',
      body: <p>When we change these terms we update the date above and tell you of material changes before they take effect.</p>,
    },
    {
      id: 'contact',
      title: '16. Contact Information',
      body: (
        <p>
          Questions about these terms: <a className="text-[#2166A4]" href={`mailto:${legalEmail}`}>{legalEmail}</a>.
        </p>
      ),
    },
  ],
};

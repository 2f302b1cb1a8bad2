import { legalEmail, supportEmail } from '@/lib/i18n/texts/deployment';
import type { LegalText } from './LegalDocument';

export const privacyPolicy: LegalText = {
  name: 'privacy',
  heading: 'Privacy Policy for Vemora',
  effectiveDate: 'January 1, 2025',
  lastUpdated: 'January 1, 2025',
  sections: [
    {
      id: 'introduction',
      title: '1. Introduction',
      body: <p>This policy explains which information Vemora collects when you use the desktop application, the website and the live-share viewer, why we collect it and what choices you have.</p>,
    },
    {
      id: 'information-we-collect',
      title: '2. Information We Collect',
      body: (
        <>
          <p>Account information: your name, e-mail address, affiliation and profile picture, as given by you or by the sign-in provider you choose.</p>
          <p>Session content: the audio you choose to interpret, its transcripts, interpretations, summaries, titles and the materials and glossaries you upload.</p>
          <p>Usage information: credit use, the application version and error reports that help us keep the service working.</p>
        </>
      ),
    },
    {
      id: 'how-we-use',
      title: '3. How We Use Your Information',
      body: <p>We use your information to provide interpretation, captions and summaries, to keep your documents, to charge the minutes you use, to answer support requests and to improve the reliability of the service. We do not sell your information.</p>,
    },
    {
      id: 'data-storage',
      title: '4. Data Storage and Security',
      body: <p>Your documents are stored on servers of our hosting providers and are transferred over encrypted connections. Inside the desktop application your sign-in tokens are kept in the protected store of your operating system.</p>,
    },
    {
      id: 'third-party',
      title: '5. Third-Party Services',
      body: <p>Speech recognition, translation and speech synthesis are performed by service providers that process session audio and text on our behalf, only to provide the service to you.</p>,
    },
    {
      id: 'data-sharing',
      title: '6. Data Sharing and Disclosure',
      body: <p>A live session is visible to others only when you share it; viewers need its share code and password. We disclose information to authorities only where the law requires it.</p>,
    },
    {
      id: 'childrens-privacy',
      title: "7. Children's Privacy",
      body: <p>Vemora is not directed at children under 14, and we do not knowingly collect their information. If you believe a child has given us information, contact us and we will delete it.</p>,
    },
    {
      id: 'your-rights',
      title: '8. Your Rights and Choices',
      body: <p>You may view, correct, export or delete your documents and ask us to delete your account at any time by writing to {legalEmail}.</p>,
    },
    {
      id: 'international-transfers',
      title: '9. International Data Transfers',
      body: <p>Our providers may process information in countries other than yours. Where they do, we rely on contractual safeguards that protect your information to the standard of this policy.</p>,
    },
    {
      id: 'changes',
      title: '10. Changes to This Privacy Policy',
      body: <p>When we change this policy we update the date above and, for material changes, tell you in the application or by e-mail before they take effect.</p>,
    },
    {
      id: 'open-source',
      title: '11. Open Source Transparency',
      body: <p>Vemora is built on open-source components; their licences and notices are available on request.</p>,
    },
    {
      id: 'contact',
      title: '12. Contact Information',
      body: (
        <p>
          Questions about this policy: <a className="text-[#2166A4]" href={`mailto:${legalEmail}`}>{legalEmail}</a>. General support:{' '}
          <a className="text-[#2166A4]" href={`mailto:${supportEmail}`}>{supportEmail}</a>.
        </p>
      ),
    },
    {
      id: 'regional-info',
      title: '13. Additional Information for Specific Regions',
      body: <p>Residents of regions with specific privacy laws (for example the European Economic Area, the United Kingdom, California or the Republic of Korea) have the rights those laws give them; write to us to exercise them.</p>,
    },
    {
      id: 'data-breach',
      title: '14. Data Breach Notification',
      body: <p>If a breach affects your information we will tell you and the responsible authorities without undue delay, as the applicable law requires.</p>,
    },
    {
      id: 'disclaimer',
      title: '15. Disclaimer',
      body: <p>No method of transmission or storage is completely secure. We work to protect your information but cannot guarantee its absolute security.</p>,
    },
  ],
};

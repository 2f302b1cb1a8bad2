import type { Metadata, Viewport } from 'next';
import localFont from 'next/font/local';
import type { ReactNode } from 'react';
import { Providers } from '@/components/providers/Providers';
import { firstPaintScript } from '@/lib/overlay/page-background';
import './globals.css';

const pretendard = localFont({
  src: '../public/fonts/PretendardVariable.woff2',
  weight: '45 920',
  display: 'swap',
  variable: '--font-pretendard',
  adjustFontFallback: 'Arial',
});

// The landing page's brand face.
const gmarketSans = localFont({
  src: [
    { path: '../public/fonts/GmarketSansTTFLight.ttf', weight: '400' },
    { path: '../public/fonts/GmarketSansTTFMedium.ttf', weight: '500' },
    { path: '../public/fonts/GmarketSansTTFBold.ttf', weight: '700' },
  ],
  display: 'swap',
  variable: '--font-gmarket',
  // Fetched only where a page uses it, not preloaded on every page.
  preload: false,
});

export const metadata: Metadata = {
  title: 'vemora',
  description: 'Realtime Interpretation',
  icons: { icon: { url: '/favicon.ico', type: 'image/x-icon', sizes: '256x256' } },
};

export const viewport: Viewport = {
  width: 'device-width',
  initialScale: 1,
};

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html lang="en" suppressHydrationWarning>
      <head>
        <script dangerouslySetInnerHTML={{ __html: firstPaintScript }} />
      </head>
      <body className={`${pretendard.variable} ${gmarketSans.variable} ${pretendard.className}`}>
        <Providers>{children}</Providers>
      </body>
    </html>
  );
}

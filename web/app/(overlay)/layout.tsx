import type { ReactNode } from 'react';
import { OverlayLayout } from '@/components/overlay/OverlayLayout';

export default function Layout({ children }: { children: ReactNode }) {
  return <OverlayLayout>{children}</OverlayLayout>;
}

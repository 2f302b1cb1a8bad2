import { Suspense } from 'react';
import { ShareViewerPage } from '@/components/share-viewer/ShareViewerPage';

export default function SharePage() {
  return (
    <Suspense>
      <ShareViewerPage />
    </Suspense>
  );
}

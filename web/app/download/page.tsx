import { DownloadRedirectPage } from '@/components/public-pages/DownloadRedirectPage';

export default function DownloadRoute() {
  return <DownloadRedirectPage />;
}

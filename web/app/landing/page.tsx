import { LandingPage } from '@/components/public-pages/LandingPage';

export default function LandingRoute() {
  return <LandingPage />;
}

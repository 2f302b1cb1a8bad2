import { RedirectToLogin } from '@/components/sign-in/RedirectToLogin';

export default function GoogleLoginRoute() {
  return <RedirectToLogin />;
}

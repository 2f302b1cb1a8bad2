import { RedirectToLogin } from '@/components/sign-in/RedirectToLogin';

export default function ForgotPasswordRoute() {
  return <RedirectToLogin />;
}

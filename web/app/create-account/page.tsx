import { RedirectToLogin } from '@/components/sign-in/RedirectToLogin';

export default function CreateAccountRoute() {
  return <RedirectToLogin />;
}

import { LoginPage } from '@/components/sign-in/LoginPage';

export default function LoginRoute() {
  return <LoginPage />;
}

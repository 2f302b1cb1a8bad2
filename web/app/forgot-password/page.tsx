export default function ForgotPasswordPage() {
  return <main>/forgot-password</main>;
}

export default function GoogleLoginPage() {
  return <main>/google-login</main>;
}

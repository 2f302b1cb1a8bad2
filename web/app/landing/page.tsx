export default function LandingPage() {
  return <main>/landing</main>;
}

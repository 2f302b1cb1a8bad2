export default function OverlayPage() {
  return <main>/</main>;
}

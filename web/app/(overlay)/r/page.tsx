export default function RecordPage() {
  return <main>/r</main>;
}

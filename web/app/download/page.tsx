export default function DownloadRedirectPage() {
  return <main>/download</main>;
}

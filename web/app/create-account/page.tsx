export default function CreateAccountPage() {
  return <main>/create-account</main>;
}

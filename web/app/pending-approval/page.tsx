export default function PendingApprovalPage() {
  return <main>/pending-approval</main>;
}

import { PendingApprovalPage } from '@/components/sign-in/PendingApprovalPage';

export default function PendingApprovalRoute() {
  return <PendingApprovalPage />;
}

import { AdminPage } from '@/components/admin/AdminPage';

export default function AdminRoute() {
  return <AdminPage />;
}

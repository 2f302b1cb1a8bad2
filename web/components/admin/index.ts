export { AdminDashboard } from './AdminDashboard';
export { AdminPage } from './AdminPage';

// The five numbers above the user list. When the service's statistics are missing or empty
// while users are listed, they are counted from the listed accounts of role "user".
import type { AdminUserRow, DashboardStats } from '@/lib/api/types';

export const NO_STATS: DashboardStats = {
  totalUsers: 0, approvedUsers: 0, pendingUsers: 0, totalCreditsAllocated: 0, totalCreditsUsed: 0,
};

const count = (n: unknown): number => (typeof n === 'number' && Number.isFinite(n) ? n : 0);

export function fallbackStats(rows: AdminUserRow[]): DashboardStats {
  const users = rows.filter((row) => row.role === 'user');
  const approved = users.filter((row) => row.is_approved).length;
  return {
    totalUsers: users.length,
    approvedUsers: approved,
    pendingUsers: users.length - approved,
    totalCreditsAllocated: users.reduce((sum, row) => sum + count(row.total_credits), 0),
    totalCreditsUsed: users.reduce((sum, row) => sum + count(row.used_credits), 0),
  };
}

/** The numbers to show for the service's answer (undefined: the request failed). */
export function statsToShow(answer: DashboardStats | undefined, rows: AdminUserRow[]): DashboardStats {
  if (answer === undefined) return rows.length > 0 ? fallbackStats(rows) : NO_STATS;
  if (answer.totalUsers === 0 && rows.length > 0) return fallbackStats(rows);
  return answer;
}

'use client';

import { useRouter } from 'next/navigation';
import { useMemo, useState, type HTMLAttributes, type ReactNode } from 'react';
import { Button, Input, Logo, cn } from '@/components/ui';
import {
  changeAffiliation, changeCredits, changeRole, downloadFile, exportUsersCsv, setApproval,
  type AdminActionDeps, type UsersFilter,
} from '@/lib/admin/admin-actions';
import { restCall, type AdminUserRow, type DashboardStats } from '@/lib/api';
import { clearTokens } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';
import { LogOutIcon, MinusIcon, PlusIcon, RefreshIcon } from './admin-icons';
import { useAdminUsers } from './use-admin-users';
import { useAffiliations } from './use-affiliations';

// The page's texts are Korean and written here; its alerts and prompts are English.
const FILTERS: Array<[UsersFilter, string]> = [['all', '전체'], ['approved', '승인됨'], ['pending', '대기중']];
const COLUMNS = ['이름', '이메일', '소속', '역할', '상태', '크레딧 (사용/전체)', '액션'];
const NO_AFFILIATION = 'others';

const browserDialogs = {
  alert: (message: string) => window.alert(message),
  prompt: (message: string) => window.prompt(message),
  confirm: (message: string) => window.confirm(message),
};

function RoleBadge({ role }: { role: string }) {
  const colour = role === 'super_admin' ? 'bg-red-600 text-white' : role === 'admin' ? 'bg-gray-900 text-white' : 'bg-gray-200 text-gray-800';
  return <span data-role-badge={role} className={cn('rounded-full px-2 py-0.5 text-xs font-medium', colour)}>{role}</span>;
}

function StatusBadge({ approved }: { approved: boolean }) {
  return (
    <span
      data-status-badge={approved ? 'approved' : 'pending'}
      className={cn('rounded-full px-2 py-0.5 text-xs font-medium', approved ? 'bg-green-100 text-green-800' : 'bg-yellow-100 text-yellow-800')}
    >
      {approved ? '승인됨' : '대기중'}
    </span>
  );
}

function Card({ children, className, ...props }: HTMLAttributes<HTMLElement>) {
  return <section className={cn('rounded-xl border bg-white p-5 shadow-sm', className)} {...props}>{children}</section>;
}

function OwnAccount({ row }: { row: AdminUserRow }) {
  const item = (label: string, value: ReactNode) => (
    // A long e-mail address breaks inside its own column instead of running into the next one.
    <div className="min-w-0">
      <dt className="text-xs text-gray-500">{label}</dt>
      <dd className="break-words text-sm font-medium">{value}</dd>
    </div>
  );
  return (
    <Card data-own-account>
      <h2 className="mb-3 text-lg font-semibold">내 계정</h2>
      <dl className="grid grid-cols-2 gap-3 md:grid-cols-5">
        {item('이름', row.nickname)}
        {item('이메일', row.email)}
        {item('소속', row.affiliation || 'N/A')}
        {item('역할', <RoleBadge role={row.role} />)}
        {item('크레딧', `${row.used_credits ?? 0}/${row.total_credits ?? 0}`)}
      </dl>
    </Card>
  );
}

function StatsCards({ stats }: { stats: DashboardStats }) {
  const cards: Array<[string, number]> = [
    ['전체 사용자', stats.totalUsers],
    ['승인됨', stats.approvedUsers],
    ['대기중', stats.pendingUsers],
    ['할당된 크레딧', stats.totalCreditsAllocated],
    ['사용된 크레딧', stats.totalCreditsUsed],
  ];
  return (
    <div data-stats className="grid grid-cols-2 gap-4 md:grid-cols-5">
      {cards.map(([label, value]) => (
        <Card key={label} data-stat={label}>
          <p className="text-xs text-gray-500">{label}</p>
          <p data-stat-value className="text-2xl font-bold">{String(value ?? 0)}</p>
        </Card>
      ))}
    </div>
  );
}

/** "/admin" after the route guard: the organisation's accounts for an administrator. */
export function AdminDashboard({ user }: { user: UserProfile }) {
  const router = useRouter();
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<UsersFilter>('all');
  const [page, setPage] = useState(1);
  const [exporting, setExporting] = useState(false);
  const { rows, totalPages, loading, stats, reload } = useAdminUsers(page, filter, search);
  const affiliations = useAffiliations();
  const superAdmin = user.role === 'super_admin';
  const busy = loading || exporting;
  const ownRow = rows.find((row) => row.email === user.email);
  const listed = rows.filter((row) => row.email !== user.email);
  // When the last page empties the page count shrinks under the page number; the number follows
  // it (during render, so no frame shows a page that is not there) and that page loads.
  if (page > totalPages) setPage(totalPages);

  const deps: AdminActionDeps = useMemo(
    () => ({ ...browserDialogs, call: (path, method, body) => restCall(path, method, body), reload }),
    [reload],
  );

  const exportCsv = async () => {
    setExporting(true);
    try {
      await exportUsersCsv(
        { call: (path, method) => restCall(path, method), alert: browserDialogs.alert, save: downloadFile, now: () => new Date() },
        { filter, search },
        user.email,
      );
    } finally {
      setExporting(false);
    }
  };

  const logOut = () => {
    clearTokens();
    router.push('/login');
  };

  return (
    <main data-admin-dashboard className="min-h-screen bg-gray-50 text-[#303030]">
      <header className="flex items-center justify-between border-b bg-white px-6 py-3">
        <button type="button" data-admin-home onClick={() => router.push('/')} aria-label="Vemora">
          <Logo height={28} />
        </button>
        <Button data-admin-logout variant="outline" size="sm" onClick={logOut}>
          <LogOutIcon />
          Logout
        </Button>
      </header>

      <div className="mx-auto max-w-7xl space-y-6 px-6 py-8">
        <div>
          <h1 className="text-2xl font-bold">관리자 대시보드</h1>
          <p className="text-sm text-gray-600">조직의 사용자를 관리하고 크레딧을 분배하세요</p>
        </div>

        {ownRow && <OwnAccount row={ownRow} />}
        {stats && <StatsCards stats={stats} />}

        <Card data-user-management>
          <h2 className="text-lg font-semibold">사용자 관리</h2>
          <p className="mb-4 text-sm text-gray-600">조직의 모든 사용자를 보고 관리하세요</p>
          <div className="mb-4 flex flex-wrap items-center gap-3">
            <Input
              data-admin-search
              className="max-w-xs"
              placeholder="사용자 검색..."
              value={search}
              onChange={(event) => {
                setSearch(event.target.value);
                setPage(1);
              }}
            />
            <div role="tablist" className="flex rounded-md bg-gray-100 p-1">
              {FILTERS.map(([value, label]) => (
                <button
                  key={value}
                  type="button"
                  role="tab"
                  data-admin-filter={value}
                  aria-selected={filter === value}
                  className={cn('rounded px-3 py-1 text-sm', filter === value && 'bg-white font-medium shadow-sm')}
                  onClick={() => {
                    setFilter(value);
                    setPage(1);
                  }}
                >
                  {label}
                </button>
              ))}
            </div>
            <Button data-admin-export variant="outline" size="sm" disabled={busy} onClick={() => void exportCsv()}>
              CSV 내보내기
            </Button>
            <Button data-admin-refresh variant="ghost" size="icon" aria-label="refresh" onClick={reload}>
              <RefreshIcon />
            </Button>
          </div>

          <div className="overflow-x-auto">
            <table data-admin-users className="w-full text-left text-sm">
              <thead>
                <tr className="border-b text-xs text-gray-500">
                  {COLUMNS.map((column) => <th key={column} className="px-3 py-2 font-medium">{column}</th>)}
                </tr>
              </thead>
              <tbody>
                {busy ? (
                  <tr><td colSpan={COLUMNS.length} className="px-3 py-6 text-center text-gray-500">로딩 중...</td></tr>
                ) : listed.length === 0 ? (
                  <tr><td colSpan={COLUMNS.length} className="px-3 py-6 text-center text-gray-500">사용자를 찾을 수 없습니다</td></tr>
                ) : (
                  listed.map((row) => (
                    <UserRow
                      key={String(row.id)}
                      row={row}
                      superAdmin={superAdmin}
                      affiliationNames={affiliations.map((a) => a.name)}
                      onApprove={(approved) => void setApproval(deps, row, approved)}
                      onCredits={(operation) => void changeCredits(deps, row, operation)}
                      onRole={(role) => void changeRole(deps, user.role, row, role)}
                      onAffiliation={(name) => void changeAffiliation(deps, user.role, row, name)}
                    />
                  ))
                )}
              </tbody>
            </table>
          </div>

          {totalPages > 1 && (
            <nav data-admin-pagination className="mt-4 flex items-center justify-center gap-3 text-sm">
              <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => setPage(Math.max(1, page - 1))}>
                이전
              </Button>
              <span data-admin-page>{`${totalPages}페이지 중 ${page}페이지`}</span>
              <Button
                variant="outline"
                size="sm"
                disabled={page >= totalPages}
                onClick={() => setPage(Math.min(totalPages, page + 1))}
              >
                다음
              </Button>
            </nav>
          )}
        </Card>
      </div>
    </main>
  );
}

interface UserRowProps {
  row: AdminUserRow;
  superAdmin: boolean;
  affiliationNames: string[];
  onApprove(approved: boolean): void;
  onCredits(operation: 'add' | 'subtract'): void;
  onRole(role: string): void;
  onAffiliation(name: string): void;
}

function UserRow({ row, superAdmin, affiliationNames, onApprove, onCredits, onRole, onAffiliation }: UserRowProps) {
  const affiliation = row.affiliation || NO_AFFILIATION;
  // The row's own value stays selectable, so that the list shows it even when it is not an active one.
  const affiliationOptions = affiliationNames.includes(affiliation) ? affiliationNames : [affiliation, ...affiliationNames];
  return (
    <tr data-user-row={row.email} className="border-b last:border-0">
      <td className="px-3 py-2" data-cell="nickname">{row.nickname}</td>
      <td className="px-3 py-2" data-cell="email">{row.email}</td>
      <td className="px-3 py-2" data-cell="affiliation">
        {superAdmin ? (
          <select
            data-affiliation-select
            aria-label="소속"
            className="rounded-md border bg-transparent px-2 py-1"
            value={affiliation}
            onChange={(event) => onAffiliation(event.target.value)}
          >
            {affiliationOptions.map((name) => <option key={name} value={name}>{name}</option>)}
          </select>
        ) : (
          row.affiliation || 'N/A'
        )}
      </td>
      <td className="px-3 py-2" data-cell="role"><RoleBadge role={row.role} /></td>
      <td className="px-3 py-2" data-cell="status"><StatusBadge approved={row.is_approved} /></td>
      <td className="px-3 py-2" data-cell="credits">{`${row.used_credits ?? 0}/${row.total_credits ?? 0}`}</td>
      <td className="px-3 py-2">
        <div className="flex flex-wrap items-center gap-1">
          {!row.is_approved && (
            <Button data-action="approve" size="sm" className="bg-green-600 text-white hover:bg-green-700" onClick={() => onApprove(true)}>
              승인
            </Button>
          )}
          {row.is_approved && row.role === 'user' && (
            <Button data-action="revoke" size="sm" variant="outline" onClick={() => onApprove(false)}>
              취소
            </Button>
          )}
          <Button data-action="add-credits" size="sm" variant="outline" title="Add credits" onClick={() => onCredits('add')}>
            <PlusIcon />
            크레딧
          </Button>
          <Button data-action="subtract-credits" size="sm" variant="outline" title="Subtract credits" onClick={() => onCredits('subtract')}>
            <MinusIcon />
            크레딧
          </Button>
          {superAdmin && (
            <select
              data-role-select
              aria-label="역할"
              className="rounded-md border bg-transparent px-2 py-1"
              value={row.role}
              onChange={(event) => onRole(event.target.value)}
            >
              {row.role !== 'user' && row.role !== 'admin' && <option value={row.role} disabled>{row.role}</option>}
              <option value="user">사용자</option>
              <option value="admin">관리자</option>
            </select>
          )}
        </div>
      </td>
    </tr>
  );
}

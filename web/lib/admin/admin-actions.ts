// What the administration page's buttons do, apart from React: each action asks through the
// browser's dialogs, calls the REST service and says how it went. The service decides every
// right; the role tests here only spare a request that would be refused.
import { apiPaths } from '@/lib/api/paths';
import type { AdminUserRow, CreditsRequest, RoleRequest } from '@/lib/api/types';
import type { UserRole } from '@/lib/auth/user-profile';
import { csvBlob, csvText, exportFileName, usersCsvRecords } from './users-csv';

export interface AdminDialogs {
  alert(message: string): void;
  prompt(message: string): string | null;
  confirm(message: string): boolean;
}

export interface AdminActionDeps extends AdminDialogs {
  /** A bearer call to the REST service with an optional JSON body. */
  call(path: string, method: string, body?: unknown): Promise<Response>;
  /** Loads the users again (the statistics follow each load). */
  reload(): void;
}

export type CreditOperation = CreditsRequest['operation'];

/** The whole number at the start of an answer, after leading blanks ("12abc" → 12, "1.5" → 1). */
export function leadingInteger(answer: string): number {
  return Number.parseInt(answer, 10);
}

async function bodyOf(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

export async function setApproval(deps: AdminActionDeps, row: AdminUserRow, approved: boolean): Promise<void> {
  try {
    const response = await deps.call(apiPaths.admin.approve(row.id), 'PATCH', { approved });
    if (!response.ok) throw new Error(`Failed to update approval: ${response.status}`);
    deps.reload();
  } catch (error) {
    console.error('Failed to update user approval:', error);
    deps.alert('Failed to update user approval status');
  }
}

export function creditPrompt(operation: CreditOperation, total: number, used: number): string {
  const text = `Enter the number of credits to ${operation}:`;
  if (operation === 'add') return text;
  return `${text}\n\nCurrent total: ${total}\nUsed: ${used}\nMax subtractable: ${total - used}`;
}

export async function changeCredits(deps: AdminActionDeps, row: AdminUserRow, operation: CreditOperation): Promise<void> {
  const total = row.total_credits ?? 0;
  const used = row.used_credits ?? 0;
  const available = total - used;
  if (operation === 'subtract' && available <= 0) {
    deps.alert(`Cannot subtract credits. This user has already used ${used} out of ${total} credits.`);
    return;
  }
  const answer = deps.prompt(creditPrompt(operation, total, used));
  if (!answer) return;
  const credits = leadingInteger(answer);
  if (!Number.isFinite(credits) || credits <= 0) {
    deps.alert('Please enter a valid positive number');
    return;
  }
  if (operation === 'subtract' && credits > available) {
    const proceed = deps.confirm(
      `Warning: You're trying to subtract ${credits} credits, but only ${available} can be subtracted.\n\n` +
        `The system will automatically adjust to subtract ${available} credits instead.\n\n` +
        'Do you want to proceed?',
    );
    if (!proceed) return;
  }
  try {
    // The service makes the adjustment: the request carries what was typed.
    const request: CreditsRequest = { credits, operation };
    console.log('Sending credit request:', request);
    const response = await deps.call(apiPaths.admin.credits(row.id), 'POST', request);
    const body = await bodyOf(response);
    if (!response.ok) {
      console.error('Error response:', body);
      throw new Error(`Failed to ${operation} credits`);
    }
    console.log('Success response:', body);
    const warning = (body as { warning?: unknown } | null)?.warning;
    if (typeof warning === 'string' && warning !== '') deps.alert(`Credits updated with adjustment:\n\n${warning}`);
    else deps.alert(operation === 'add' ? 'Credits added successfully' : 'Credits subtracted successfully');
    deps.reload();
  } catch (error) {
    console.error(`Failed to ${operation} credits:`, error);
    deps.alert(`Failed to ${operation} credits`);
  }
}

export const EXAMPLE_MANAGED_DOMAIN = 'example.com';

export async function changeRole(deps: AdminActionDeps, viewerRole: UserRole, row: AdminUserRow, role: string): Promise<void> {
  if (viewerRole !== 'super_admin') {
    deps.alert('Only super admins can change user roles');
    return;
  }
  if (role !== 'user' && role !== 'admin') {
    deps.alert('Invalid role');
    return;
  }
  const managed_domain =
    role === 'admin'
      ? (deps.prompt(`Enter the email domain this admin will manage (e.g., ${EXAMPLE_MANAGED_DOMAIN}):`) ?? '')
      : '';
  try {
    const request: RoleRequest = { role, managed_domain };
    const response = await deps.call(apiPaths.admin.role(row.id), 'PATCH', request);
    if (!response.ok) throw new Error(`Failed to update role: ${response.status}`);
    deps.alert('User role updated successfully');
    deps.reload();
  } catch (error) {
    console.error('Failed to update user role:', error);
    deps.alert('Failed to update user role');
  }
}

export async function changeAffiliation(
  deps: AdminActionDeps,
  viewerRole: UserRole,
  row: AdminUserRow,
  affiliation: string,
): Promise<void> {
  if (viewerRole !== 'super_admin') {
    deps.alert('Only super admins can change user affiliation');
    return;
  }
  try {
    const response = await deps.call(apiPaths.admin.affiliation(row.id), 'PATCH', { affiliation });
    if (!response.ok) throw new Error(`Failed to update affiliation: ${response.status}`);
    deps.alert('User affiliation updated successfully');
    deps.reload();
  } catch (error) {
    console.error('Failed to update user affiliation:', error);
    deps.alert('Failed to update user affiliation');
  }
}

export interface ExportDeps {
  call(path: string, method: string): Promise<Response>;
  alert(message: string): void;
  /** Hands the file to the browser's download. */
  save(file: Blob, name: string): void;
  now(): Date;
  timeZone?: string;
}

export type UsersFilter = 'all' | 'approved' | 'pending';

/** Exports every user of the current filter and search, the administrator's own row left out. */
export async function exportUsersCsv(
  deps: ExportDeps,
  query: { filter: UsersFilter; search: string },
  ownEmail: string | undefined,
): Promise<void> {
  try {
    const response = await deps.call(apiPaths.admin.users({ page: 1, limit: 10000, ...query }), 'GET');
    if (!response.ok) throw new Error(`Failed to fetch users: ${response.status}`);
    const body = (await response.json()) as { data?: unknown } | null;
    if (!Array.isArray(body?.data)) throw new Error('The user list is missing');
    const records = usersCsvRecords(body.data as AdminUserRow[], ownEmail, deps.timeZone);
    if (records.length === 0) {
      deps.alert('다운로드할 데이터가 없습니다');
      return;
    }
    deps.save(csvBlob(csvText(records)), exportFileName(deps.now()));
    deps.alert(`${records.length}명의 사용자 데이터가 다운로드되었습니다`);
  } catch (error) {
    console.error('Failed to export users:', error);
    deps.alert('CSV 내보내기에 실패했습니다');
  }
}

/** Saves a file through an anchor's download, as a browser does for a link clicked. */
export function downloadFile(file: Blob, name: string): void {
  const url = URL.createObjectURL(file);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  // Freed once the download has surely read it; a revoke at once can cut a slow start short.
  setTimeout(() => URL.revokeObjectURL(url), 30_000);
}

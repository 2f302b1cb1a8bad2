import { describe, expect, it, vi } from 'vitest';
import type { AdminUserRow } from '@/lib/api/types';
import type { UserRole } from '@/lib/auth/user-profile';
import {
  changeAffiliation, changeCredits, changeRole, exportUsersCsv, leadingInteger, setApproval,
  type AdminActionDeps, type ExportDeps,
} from './admin-actions';

const row = (over: Partial<AdminUserRow> = {}): AdminUserRow => ({
  id: 7, nickname: 'Kim', email: 'kim@example.test', affiliation: 'Uni', role: 'user', is_approved: false,
  total_credits: 10, used_credits: 5, createdat: '2026-01-05T09:30:00Z', ...over,
});

interface Script {
  prompt?: string | null;
  confirm?: boolean;
  status?: number;
  body?: unknown;
  fail?: boolean;
}

/** Dialogs answered from the script; every dialog and call is recorded. */
function fakeDeps(script: Script = {}) {
  const seen = { alerts: [] as string[], prompts: [] as string[], confirms: [] as string[], calls: [] as Array<[string, string, unknown]>, reloads: 0 };
  const deps: AdminActionDeps = {
    alert: (m) => void seen.alerts.push(m),
    prompt: (m) => (seen.prompts.push(m), script.prompt === undefined ? null : script.prompt),
    confirm: (m) => (seen.confirms.push(m), script.confirm ?? false),
    call: async (path, method, body) => {
      seen.calls.push([path, method, body]);
      if (script.fail) throw new TypeError('Failed to fetch');
      return new Response(script.body === undefined ? null : JSON.stringify(script.body), { status: script.status ?? 200 });
    },
    reload: () => void seen.reloads++,
  };
  return { deps, seen };
}

describe('the number typed for credits', () => {
  it.each([['12', 12], ['  12abc', 12], ['1.5', 1], ['0', 0], ['-3', -3], ['abc', NaN], ['+4', 4]])('%s → %s', (answer, n) => {
    expect(leadingInteger(answer)).toBe(n);
  });
});

describe('adding and subtracting credits', () => {
  const subtractPrompt = 'Enter the number of credits to subtract:\n\nCurrent total: 10\nUsed: 5\nMax subtractable: 5';
  const cases: Array<{
    name: string; operation: 'add' | 'subtract'; row?: Partial<AdminUserRow>; script: Script;
    prompts: string[]; confirms?: string[]; sent?: unknown; alerts: string[]; reloads: number;
  }> = [
    { name: 'add 5', operation: 'add', script: { prompt: '5' }, prompts: ['Enter the number of credits to add:'],
      sent: { credits: 5, operation: 'add' }, alerts: ['Credits added successfully'], reloads: 1 },
    { name: 'add what starts with digits', operation: 'add', script: { prompt: ' 12abc' }, prompts: ['Enter the number of credits to add:'],
      sent: { credits: 12, operation: 'add' }, alerts: ['Credits added successfully'], reloads: 1 },
    { name: 'subtract 3 of 5', operation: 'subtract', script: { prompt: '3' }, prompts: [subtractPrompt],
      sent: { credits: 3, operation: 'subtract' }, alerts: ['Credits subtracted successfully'], reloads: 1 },
    { name: 'nothing left to subtract: no prompt', operation: 'subtract', row: { total_credits: 10, used_credits: 10 }, script: { prompt: '1' },
      prompts: [], alerts: ['Cannot subtract credits. This user has already used 10 out of 10 credits.'], reloads: 0 },
    { name: 'subtract 8 of 5 asks, names 5 and sends 8', operation: 'subtract', script: { prompt: '8', confirm: true }, prompts: [subtractPrompt],
      confirms: ["Warning: You're trying to subtract 8 credits, but only 5 can be subtracted.\n\nThe system will automatically adjust to subtract 5 credits instead.\n\nDo you want to proceed?"],
      sent: { credits: 8, operation: 'subtract' }, alerts: ['Credits subtracted successfully'], reloads: 1 },
    { name: 'subtract 8 of 5, declined', operation: 'subtract', script: { prompt: '8', confirm: false }, prompts: [subtractPrompt],
      confirms: [expect.stringContaining('only 5 can be subtracted') as never], alerts: [], reloads: 0 },
    { name: 'cancelled prompt', operation: 'add', script: { prompt: null }, prompts: ['Enter the number of credits to add:'], alerts: [], reloads: 0 },
    { name: 'empty answer', operation: 'add', script: { prompt: '' }, prompts: ['Enter the number of credits to add:'], alerts: [], reloads: 0 },
    ...['0', '-3', 'abc', '  '].map((answer) => ({
      name: `answer ${JSON.stringify(answer)}`, operation: 'add' as const, script: { prompt: answer }, prompts: ['Enter the number of credits to add:'],
      alerts: ['Please enter a valid positive number'], reloads: 0,
    })),
    { name: 'the service adjusted', operation: 'subtract', script: { prompt: '8', confirm: true, body: { warning: 'Only 5 credits were subtracted' } },
      prompts: [subtractPrompt], confirms: [expect.any(String) as never], sent: { credits: 8, operation: 'subtract' },
      alerts: ['Credits updated with adjustment:\n\nOnly 5 credits were subtracted'], reloads: 1 },
    { name: 'refused', operation: 'add', script: { prompt: '5', status: 403, body: { message: 'no' } }, prompts: ['Enter the number of credits to add:'],
      sent: { credits: 5, operation: 'add' }, alerts: ['Failed to add credits'], reloads: 0 },
    { name: 'a success without a body', operation: 'add', script: { prompt: '5', status: 204 }, prompts: ['Enter the number of credits to add:'],
      sent: { credits: 5, operation: 'add' }, alerts: ['Credits added successfully'], reloads: 1 },
    { name: 'network failure', operation: 'subtract', script: { prompt: '2', fail: true }, prompts: [subtractPrompt],
      sent: { credits: 2, operation: 'subtract' }, alerts: ['Failed to subtract credits'], reloads: 0 },
  ];

  it.each(cases)('$name', async (c) => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { deps, seen } = fakeDeps(c.script);
    await changeCredits(deps, row(c.row), c.operation);
    expect(seen.prompts).toEqual(c.prompts);
    expect(seen.confirms).toEqual(c.confirms ?? []);
    expect(seen.calls).toEqual(c.sent ? [['/api/admin/users/7/credits', 'POST', c.sent]] : []);
    expect(seen.alerts).toEqual(c.alerts);
    expect(seen.reloads).toBe(c.reloads);
    if (c.alerts[0]?.startsWith('Failed')) expect(errors.mock.calls.some((call) => call[0] === `Failed to ${c.operation} credits:`)).toBe(true);
  });
});

describe('approving and revoking', () => {
  it.each<[string, boolean, Script, string[], number]>([
    ['approve', true, {}, [], 1],
    ['revoke', false, {}, [], 1],
    ['refused', true, { status: 403 }, ['Failed to update user approval status'], 0],
    ['network failure', false, { fail: true }, ['Failed to update user approval status'], 0],
  ])('%s', async (_name, approved, script, alerts, reloads) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { deps, seen } = fakeDeps(script);
    await setApproval(deps, row({ id: 'a/b' }), approved);
    expect(seen.calls).toEqual([['/api/admin/users/a%2Fb/approve', 'PATCH', { approved }]]);
    expect(seen.alerts).toEqual(alerts);
    expect(seen.reloads).toBe(reloads);
    expect(errors.mock.calls.some((c) => c[0] === 'Failed to update user approval:')).toBe(alerts.length > 0);
  });
});

describe('changing a role', () => {
  const domainPrompt = 'Enter the email domain this admin will manage (e.g., example.com):';
  it.each<[string, UserRole, string, Script, string[], unknown, string[]]>([
    ['to admin, with a domain', 'super_admin', 'admin', { prompt: 'uni.example' }, [domainPrompt], { role: 'admin', managed_domain: 'uni.example' }, ['User role updated successfully']],
    ['to admin, prompt cancelled: sent with no domain', 'super_admin', 'admin', { prompt: null }, [domainPrompt], { role: 'admin', managed_domain: '' }, ['User role updated successfully']],
    ['to user, no prompt', 'super_admin', 'user', {}, [], { role: 'user', managed_domain: '' }, ['User role updated successfully']],
    ['by an admin', 'admin', 'admin', { prompt: 'x' }, [], undefined, ['Only super admins can change user roles']],
    ['to super_admin', 'super_admin', 'super_admin', {}, [], undefined, ['Invalid role']],
    ['refused', 'super_admin', 'user', { status: 500 }, [], { role: 'user', managed_domain: '' }, ['Failed to update user role']],
  ])('%s', async (_name, viewer, role, script, prompts, sent, alerts) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { deps, seen } = fakeDeps(script);
    await changeRole(deps, viewer, row(), role);
    expect(seen.prompts).toEqual(prompts);
    expect(seen.calls).toEqual(sent ? [['/api/admin/users/7/role', 'PATCH', sent]] : []);
    expect(seen.alerts).toEqual(alerts);
    expect(seen.reloads).toBe(alerts[0] === 'User role updated successfully' ? 1 : 0);
  });
});

describe('changing an affiliation', () => {
  it.each<[string, UserRole, Script, boolean, string]>([
    ['by a super admin', 'super_admin', {}, true, 'User affiliation updated successfully'],
    ['by an admin', 'admin', {}, false, 'Only super admins can change user affiliation'],
    ['refused', 'super_admin', { status: 400 }, true, 'Failed to update user affiliation'],
  ])('%s', async (_name, viewer, script, sent, alert) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { deps, seen } = fakeDeps(script);
    await changeAffiliation(deps, viewer, row(), '서울대학교');
    expect(seen.calls).toEqual(sent ? [['/api/admin/users/7/affiliation', 'PATCH', { affiliation: '서울대학교' }]] : []);
    expect(seen.alerts).toEqual([alert]);
  });
});

describe('the CSV export', () => {
  function exportDeps(answer: { status?: number; body?: unknown; fail?: boolean }) {
    const seen = { alerts: [] as string[], saved: [] as Array<{ file: Blob; name: string }>, paths: [] as string[] };
    const deps: ExportDeps = {
      call: async (path) => {
        seen.paths.push(path);
        if (answer.fail) throw new TypeError('Failed to fetch');
        return new Response(JSON.stringify(answer.body ?? null), { status: answer.status ?? 200 });
      },
      alert: (m) => void seen.alerts.push(m),
      save: (file, name) => void seen.saved.push({ file, name }),
      now: () => new Date('2026-12-16T12:39:27.123Z'),
      timeZone: 'UTC',
    };
    return { deps, seen };
  }
  const rows = [row({ email: 'me@example.test', role: 'admin' }), row({ email: 'a@x' }), row({ email: 'b@x' }), row({ email: 'c@x' })];

  it('asks for every user of the filter and search and saves all but the administrator', async () => {
    const { deps, seen } = exportDeps({ body: { data: rows, pagination: { totalPages: 1 } } });
    await exportUsersCsv(deps, { filter: 'pending', search: ' kim ' }, 'me@example.test');
    expect(seen.paths).toEqual(['/api/admin/users?page=1&limit=10000&is_approved=false&search=kim']);
    expect(seen.saved.map((s) => s.name)).toEqual(['users_export_2026-12-16T12-39-27.csv']);
    expect(seen.saved[0].file.type).toBe('text/csv;charset=utf-8;');
    expect(seen.alerts).toEqual(['3명의 사용자 데이터가 다운로드되었습니다']);
  });

  it.each<[string, { status?: number; body?: unknown; fail?: boolean }, string]>([
    ['only the administrator', { body: { data: [rows[0]] } }, '다운로드할 데이터가 없습니다'],
    ['no one', { body: { data: [] } }, '다운로드할 데이터가 없습니다'],
    ['a refusal', { status: 403, body: { message: 'no' } }, 'CSV 내보내기에 실패했습니다'],
    ['an answer without a list', { body: { data: 'x' } }, 'CSV 내보내기에 실패했습니다'],
    ['a network failure', { fail: true }, 'CSV 내보내기에 실패했습니다'],
  ])('%s saves no file', async (_name, answer, alert) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { deps, seen } = exportDeps(answer);
    await exportUsersCsv(deps, { filter: 'all', search: '' }, 'me@example.test');
    expect(seen.saved).toEqual([]);
    expect(seen.alerts).toEqual([alert]);
    expect(errors.mock.calls.some((c) => c[0] === 'Failed to export users:')).toBe(alert === 'CSV 내보내기에 실패했습니다');
  });
});

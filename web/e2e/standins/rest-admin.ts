// The REST stand-in's organisation: accounts of every role and approval state, each signed in by
// a bearer token of its own, and the administrative calls answered for the caller's rights as the
// real service decides them: a "user" is refused every administrative call, an "admin" sees and
// manages the accounts of its own affiliation (approval and credits), a "super_admin" sees every
// account and may also change roles and affiliations. "/api/auth" answers the caller's profile for
// these tokens. Tests set the organisation up in process or through the control endpoint:
//   POST /__control/admin  {users?, affiliations?}
//   GET  /__control/admin → its state
import type { AccountAnswer } from './rest-account';

export type StandInRole = 'user' | 'admin' | 'super_admin';

export interface StandInAdminUser {
  id: number;
  nickname: string;
  email: string;
  affiliation: string | null;
  role: StandInRole;
  is_approved: boolean;
  total_credits: number;
  used_credits: number;
  createdat: string;
  /** The bearer token that signs this account in. */
  token: string;
  managed_domain?: string;
}

export interface StandInAffiliation {
  id: number;
  name: string;
  is_active: boolean;
  display_order: number;
}

export interface AdminState {
  users: StandInAdminUser[];
  affiliations: StandInAffiliation[];
}

export interface AdminDirectory {
  get(): AdminState;
  set(change: Partial<AdminState>): void;
  reset(): void;
  /** The answer for a request, or undefined when the path is not one of the organisation's. */
  answer(request: { method: string; url: string; authorization: string | undefined; body: string }): AccountAnswer | undefined;
  /** The control operation "admin", or undefined for any other. */
  control(what: string, method: string, body: string): AccountAnswer | undefined;
}

const at = (day: number) => new Date(Date.UTC(2026, 0, day, 9)).toISOString();
const account = (id: number, nickname: string, role: StandInRole, is_approved: boolean, affiliation: string | null, total: number, used: number): StandInAdminUser => ({
  id, nickname, email: `${nickname.toLowerCase().replace(/[^a-z0-9]+/g, '.')}@example.test`, affiliation, role, is_approved,
  total_credits: total, used_credits: used, createdat: at(id), token: `admin-standin-${id}`,
});

/** One affiliation with users of each role and approval state, one more account elsewhere. */
export const ADMIN_AFFILIATION = '서울대학교';
const initial = (): AdminState => ({
  users: [
    account(1, 'Super Admin', 'super_admin', true, null, 0, 0),
    account(2, 'Org Admin', 'admin', true, ADMIN_AFFILIATION, 1000, 120),
    account(3, 'Approved User', 'user', true, ADMIN_AFFILIATION, 600, 150),
    account(4, 'Pending User', 'user', false, ADMIN_AFFILIATION, 0, 0),
    account(5, 'Used Up', 'user', true, ADMIN_AFFILIATION, 60, 60),
    account(6, 'Other Campus', 'user', false, 'KAIST', 100, 10),
  ],
  affiliations: [
    { id: 1, name: ADMIN_AFFILIATION, is_active: true, display_order: 1 },
    { id: 2, name: 'KAIST', is_active: true, display_order: 2 },
    { id: 3, name: 'Closed College', is_active: false, display_order: 3 },
  ],
});

function parsed(body: string): Record<string, unknown> | undefined {
  try {
    const value: unknown = JSON.parse(body);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
  } catch {
    return undefined;
  }
}

const USER_PATH = /^\/api\/admin\/users\/([^/]+)\/(approve|credits|role|affiliation)$/;

function row({ token: _token, managed_domain: _domain, ...shown }: StandInAdminUser) {
  return shown;
}

export function createAdminDirectory(): AdminDirectory {
  let state = initial();
  const refuse = (status: number, message: string): AccountAnswer => ({ status, body: { message } });

  /** The accounts the caller may see and manage. */
  const scopeOf = (caller: StandInAdminUser) =>
    caller.role === 'super_admin' ? state.users : state.users.filter((u) => u.affiliation !== null && u.affiliation === caller.affiliation);

  function listUsers(caller: StandInAdminUser, query: URLSearchParams): AccountAnswer {
    const page = Number(query.get('page') ?? '1');
    const limit = Number(query.get('limit') ?? '20');
    if (!Number.isInteger(page) || page < 1 || !Number.isInteger(limit) || limit < 1) return refuse(400, 'page and limit must be positive integers');
    const approved = query.get('is_approved');
    const search = (query.get('search') ?? '').toLowerCase();
    const matching = scopeOf(caller).filter(
      (u) =>
        (approved === null || String(u.is_approved) === approved) &&
        (search === '' || u.nickname.toLowerCase().includes(search) || u.email.toLowerCase().includes(search)),
    );
    const totalPages = Math.max(1, Math.ceil(matching.length / limit));
    return {
      status: 200,
      body: { data: matching.slice((page - 1) * limit, page * limit).map(row), pagination: { page, limit, total: matching.length, totalPages } },
    };
  }

  function stats(caller: StandInAdminUser): AccountAnswer {
    const users = scopeOf(caller).filter((u) => u.role === 'user');
    const approved = users.filter((u) => u.is_approved).length;
    return {
      status: 200,
      body: { data: {
        totalUsers: users.length, approvedUsers: approved, pendingUsers: users.length - approved,
        totalCreditsAllocated: users.reduce((n, u) => n + u.total_credits, 0),
        totalCreditsUsed: users.reduce((n, u) => n + u.used_credits, 0),
      } },
    };
  }

  function change(caller: StandInAdminUser, target: StandInAdminUser, what: string, request: Record<string, unknown> | undefined): AccountAnswer {
    if (!request) return refuse(400, 'a JSON object is required');
    if (what === 'approve') {
      if (typeof request.approved !== 'boolean') return refuse(400, 'approved must be a boolean');
      target.is_approved = request.approved;
      return { status: 200, body: { success: true } };
    }
    if (what === 'credits') {
      const { credits, operation } = request;
      if (typeof credits !== 'number' || !Number.isInteger(credits) || credits <= 0) return refuse(400, 'credits must be a positive integer');
      if (operation === 'add') {
        target.total_credits += credits;
        return { status: 200, body: { success: true } };
      }
      if (operation !== 'subtract') return refuse(400, 'operation must be add or subtract');
      const available = target.total_credits - target.used_credits;
      if (available <= 0) return refuse(400, 'nothing left to subtract');
      const taken = Math.min(credits, available);
      target.total_credits -= taken;
      return taken < credits
        ? { status: 200, body: { success: true, warning: `Requested ${credits} credits, but only ${taken} could be subtracted.` } }
        : { status: 200, body: { success: true } };
    }
    if (caller.role !== 'super_admin') return refuse(403, 'only super admins may do this');
    if (what === 'role') {
      if (request.role !== 'user' && request.role !== 'admin') return refuse(400, 'role must be user or admin');
      if (typeof request.managed_domain !== 'string') return refuse(400, 'managed_domain must be text');
      target.role = request.role;
      target.managed_domain = request.managed_domain;
      return { status: 200, body: { success: true } };
    }
    const name = request.affiliation;
    if (typeof name !== 'string' || !state.affiliations.some((a) => a.name === name && a.is_active)) return refuse(400, 'no such active affiliation');
    target.affiliation = name;
    return { status: 200, body: { success: true } };
  }

  function answer({ method, url, authorization, body }: Parameters<AdminDirectory['answer']>[0]): AccountAnswer | undefined {
    const [path, search = ''] = url.split('?', 2);
    const isAdminPath = path.startsWith('/api/admin/');
    if (!isAdminPath && !(method === 'GET' && path === '/api/auth')) return undefined;
    const bearer = /^Bearer (.+)$/.exec(authorization ?? '')?.[1];
    const caller = state.users.find((u) => u.token === bearer);
    if (!caller) return isAdminPath ? refuse(401, 'unknown token') : undefined;
    if (!isAdminPath) {
      return {
        status: 200,
        body: { data: {
          role: caller.role, is_approved: caller.is_approved, email: caller.email, name: caller.nickname, picture: [],
          affiliation: caller.affiliation ?? '', can_broadcast: false,
        } },
      };
    }
    if (caller.role !== 'admin' && caller.role !== 'super_admin') return refuse(403, 'administrators only');

    const route = `${method} ${path}`;
    if (route === 'GET /api/admin/users') return listUsers(caller, new URLSearchParams(search));
    if (route === 'GET /api/admin/dashboard/stats') return stats(caller);
    if (route === 'GET /api/admin/affiliations') return { status: 200, body: { data: structuredClone(state.affiliations) } };
    const match = USER_PATH.exec(path);
    const expected = { approve: 'PATCH', credits: 'POST', role: 'PATCH', affiliation: 'PATCH' } as const;
    if (!match || method !== expected[match[2] as keyof typeof expected]) return refuse(404, `no route ${route}`);
    let id: string;
    try {
      id = decodeURIComponent(match[1]);
    } catch {
      return refuse(400, 'malformed id');
    }
    const target = scopeOf(caller).find((u) => String(u.id) === id);
    if (!target) return refuse(404, 'no such user');
    return change(caller, target, match[2], parsed(body));
  }

  return {
    get: () => structuredClone(state),
    set(next) {
      state = { ...state, ...structuredClone(next) };
    },
    reset() {
      state = initial();
    },
    answer,
    control(what, method, body) {
      if (what !== 'admin') return undefined;
      if (method === 'GET') return { status: 200, body: structuredClone(state) };
      if (method !== 'POST') return undefined;
      const next = parsed(body);
      if (!next) return refuse(400, 'a JSON object is required');
      state = { ...state, ...(next as Partial<AdminState>) };
      return { status: 204 };
    },
  };
}

// Paths of the main REST service, appended to `appConfig.api.orvelBaseUrl` as they stand. Every
// identifier, share code and affiliation name is URL-encoded, so a "/" or "?" inside one stays
// part of it.
type Id = string | number;

/**
 * One path segment. "." and ".." are refused: a URL parser removes them, percent-encoded too
 * ("%2E"), so they would address the parent path; no other spelling reaches the service as
 * the same id.
 */
function seg(value: Id): string {
  const text = String(value);
  if (text === '.' || text === '..') throw new Error(`"${text}" cannot be a path segment of the REST service`);
  return encodeURIComponent(text);
}

function query(pairs: Array<[string, string | number | undefined]>): string {
  const params = new URLSearchParams();
  for (const [key, value] of pairs) if (value !== undefined) params.append(key, String(value));
  return params.toString();
}

export const apiPaths = {
  auth: {
    user: '/api/auth',
    refreshToken: '/api/auth/refresh-token',
    forgotPassword: '/api/auth/forgot-password',
    verifyResetOtp: '/api/auth/verify-reset-otp',
    resetPassword: '/api/auth/reset-password',
  },
  billing: { plans: '/api/billing/plans' },
  user: {
    affiliationAdmin: '/api/user/affiliation/admin',
    credit: '/api/user/credit',
    creditDecrease: '/api/user/credit/decrease',
  },
  log: {
    doc: '/api/log/doc',
    docLog: '/api/log/doc/log',
    docLogOf: (docNum: Id) => `/api/log/doc/log?${query([['docNum', docNum]])}`,
    translationsOf: (docNum: Id) => `/api/log/doc/translations?${query([['docNum', docNum]])}`,
  },
  main: {
    translate: '/api/main/translate',
    generateTitle: '/api/main/generate-title',
    summarize: '/api/main/summarize',
  },
  summary: {
    resultsOf: (docNum: Id) => `/api/summary-results?${query([['doc_num', docNum]])}`,
    templates: '/api/summary-templates',
    template: (id: Id) => `/api/summary-templates/${seg(id)}`,
  },
  materials: {
    list: '/api/materials',
    material: (id: Id) => `/api/materials/${seg(id)}`,
    glossary: (id: Id) => `/api/materials/${seg(id)}/glossary`,
    uploadUrl: '/api/materials/upload-url',
    convert: '/api/materials/convert',
  },
  publicGlossary: (affiliation: string) => `/api/public/affiliations/${seg(affiliation)}/glossary`,
  share: {
    getOrCreate: '/api/share/get-or-create',
    verify: '/api/share/verify',
    info: (code: string) => `/api/share/${seg(code)}/info`,
  },
  support: {
    list: '/api/support',
    inquiry: (id: Id) => `/api/support/${seg(id)}`,
    comments: (id: Id) => `/api/support/${seg(id)}/comments`,
    comment: (id: Id, commentId: Id) => `/api/support/${seg(id)}/comments/${seg(commentId)}`,
    uploadUrl: '/api/support/upload-url',
    unreadCount: '/api/support/unread-count',
  },
  admin: {
    /** Query keys in this order: page, limit, is_approved (for a filter), search (when not blank). */
    users: (q: { page: number; limit: number; filter?: 'all' | 'approved' | 'pending'; search?: string }) => {
      const approved = q.filter === 'approved' ? 'true' : q.filter === 'pending' ? 'false' : undefined;
      const search = q.search?.trim() || undefined;
      return `/api/admin/users?${query([['page', q.page], ['limit', q.limit], ['is_approved', approved], ['search', search]])}`;
    },
    dashboardStats: '/api/admin/dashboard/stats',
    affiliations: '/api/admin/affiliations',
    approve: (id: Id) => `/api/admin/users/${seg(id)}/approve`,
    credits: (id: Id) => `/api/admin/users/${seg(id)}/credits`,
    role: (id: Id) => `/api/admin/users/${seg(id)}/role`,
    affiliation: (id: Id) => `/api/admin/users/${seg(id)}/affiliation`,
  },
} as const;

/** The paths that never carry a bearer token. */
export function isTokenFreePath(path: string): boolean {
  const p = path.split('?', 1)[0];
  return (
    [apiPaths.auth.refreshToken, apiPaths.auth.forgotPassword, apiPaths.auth.verifyResetOtp,
      apiPaths.auth.resetPassword, apiPaths.share.verify].includes(p as never) ||
    /^\/api\/share\/[^/]+\/info$/.test(p) ||
    /^\/api\/public\/affiliations\/[^/]+\/glossary$/.test(p)
  );
}

import { describe, expect, it } from 'vitest';
import { apiPaths, isTokenFreePath } from './paths';

describe('path builders', () => {
  it.each([
    ['share info', apiPaths.share.info('ab/c?d'), '/api/share/ab%2Fc%3Fd/info'],
    ['affiliation glossary', apiPaths.publicGlossary('한국 대학/공대'), '/api/public/affiliations/%ED%95%9C%EA%B5%AD%20%EB%8C%80%ED%95%99%2F%EA%B3%B5%EB%8C%80/glossary'],
    ['material', apiPaths.materials.glossary('../x'), '/api/materials/..%2Fx/glossary'],
    ['support comment', apiPaths.support.comment('a#1', 7), '/api/support/a%231/comments/7'],
    ['admin role', apiPaths.admin.role('u&1'), '/api/admin/users/u%261/role'],
    ['template', apiPaths.summary.template('t 1'), '/api/summary-templates/t%201'],
    ['document log', apiPaths.log.docLogOf(12), '/api/log/doc/log?docNum=12'],
    ['summary results', apiPaths.summary.resultsOf('1&x=2'), '/api/summary-results?doc_num=1%26x%3D2'],
    ['admin users, pending, search', apiPaths.admin.users({ page: 2, limit: 20, filter: 'pending', search: '  kim ' }),
      '/api/admin/users?page=2&limit=20&is_approved=false&search=kim'],
    ['admin users, all, blank search', apiPaths.admin.users({ page: 1, limit: 20, filter: 'all', search: '  ' }),
      '/api/admin/users?page=1&limit=20'],
  ])('%s', (_name, built, expected) => {
    expect(built).toBe(expected);
  });
});

describe('token-free paths', () => {
  it.each([
    ['/api/auth/refresh-token', true],
    ['/api/auth/forgot-password', true],
    ['/api/auth/verify-reset-otp', true],
    ['/api/auth/reset-password', true],
    ['/api/share/verify', true],
    [apiPaths.share.info('a/b'), true],
    [apiPaths.publicGlossary('x'), true],
    ['/api/auth', false],
    ['/api/share/get-or-create', false],
    ['/api/share/x/y/info', false],
    ['/api/support', false],
  ])('%s → %s', (path, free) => {
    expect(isTokenFreePath(path)).toBe(free);
  });
});

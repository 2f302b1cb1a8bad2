'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { apiPaths, restCall, type AdminUserRow, type DashboardStats } from '@/lib/api';
import type { UsersFilter } from '@/lib/admin/admin-actions';
import { statsToShow } from '@/lib/admin/dashboard-stats';

export const USERS_PER_PAGE = 20;

async function fetchUsers(page: number, filter: UsersFilter, search: string) {
  const response = await restCall(apiPaths.admin.users({ page, limit: USERS_PER_PAGE, filter, search }));
  if (!response.ok) throw new Error(`Failed to fetch users: ${response.status}`);
  const body = (await response.json()) as { data?: unknown; pagination?: { totalPages?: unknown } } | null;
  if (!Array.isArray(body?.data)) throw new Error('The user list is missing');
  const pages = Number(body.pagination?.totalPages);
  return { rows: body.data as AdminUserRow[], totalPages: Number.isInteger(pages) && pages >= 1 ? pages : 1 };
}

async function fetchStats(): Promise<DashboardStats | undefined> {
  try {
    const response = await restCall(apiPaths.admin.dashboardStats);
    if (!response.ok) {
      console.error('Failed to fetch stats:', response.status);
      throw new Error(`Failed to fetch stats: ${response.status}`);
    }
    const body = (await response.json()) as { data?: DashboardStats } | null;
    if (!body?.data || typeof body.data !== 'object') throw new Error('The statistics are missing');
    console.log('Stats data:', body.data);
    return body.data;
  } catch (error) {
    console.error('Failed to fetch stats:', error);
    return undefined;
  }
}

/**
 * The rows of one page of the administration list and the statistics. Of overlapping loads, the
 * one started last is kept; the statistics load after each users load and when the number of
 * rows changes.
 */
export function useAdminUsers(page: number, filter: UsersFilter, search: string) {
  const [rows, setRows] = useState<AdminUserRow[]>([]);
  const [totalPages, setTotalPages] = useState(1);
  const [loading, setLoading] = useState(true);
  const [stats, setStats] = useState<DashboardStats | null>(null);
  const [loadsDone, setLoadsDone] = useState(0);
  const [reloads, setReloads] = useState(0);
  const usersRun = useRef(0);
  const statsRun = useRef(0);
  const rowsNow = useRef(rows);
  rowsNow.current = rows;

  useEffect(() => {
    const run = ++usersRun.current;
    setLoading(true);
    void (async () => {
      try {
        const loaded = await fetchUsers(page, filter, search);
        if (run !== usersRun.current) return;
        setRows(loaded.rows);
        setTotalPages(loaded.totalPages);
      } catch (error) {
        console.error('Failed to fetch users:', error);
      } finally {
        if (run === usersRun.current) {
          setLoading(false);
          setLoadsDone((n) => n + 1);
        }
      }
    })();
  }, [page, filter, search, reloads]);

  useEffect(() => {
    if (loadsDone === 0) return;
    const run = ++statsRun.current;
    void fetchStats().then((answer) => {
      if (run === statsRun.current) setStats(statsToShow(answer, rowsNow.current));
    });
  }, [loadsDone, rows.length]);

  useEffect(
    () => () => {
      // Answers that arrive after the page is left are dropped.
      usersRun.current++;
      statsRun.current++;
    },
    [],
  );

  const reload = useCallback(() => setReloads((n) => n + 1), []);
  return { rows, totalPages, loading, stats, reload };
}

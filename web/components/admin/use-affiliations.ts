'use client';

import { useEffect, useState } from 'react';
import { apiPaths, restCall, type Affiliation } from '@/lib/api';

/** The active affiliations in their display order; ordered the same way as the service's list otherwise. */
export function activeAffiliations(list: unknown): Affiliation[] {
  if (!Array.isArray(list)) return [];
  return (list as Affiliation[])
    .filter((a) => a !== null && typeof a === 'object' && a.is_active === true && typeof a.name === 'string')
    .sort((a, b) => (Number(a.display_order) || 0) - (Number(b.display_order) || 0));
}

/** Loads the affiliations once per mount; a failure leaves the list empty. */
export function useAffiliations(): Affiliation[] {
  const [affiliations, setAffiliations] = useState<Affiliation[]>([]);
  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const response = await restCall(apiPaths.admin.affiliations);
        if (!response.ok) throw new Error(`Failed to fetch affiliations: ${response.status}`);
        const body = (await response.json()) as { data?: unknown } | null;
        if (live) setAffiliations(activeAffiliations(body?.data));
      } catch (error) {
        console.error('Failed to fetch affiliations:', error);
      }
    })();
    return () => {
      live = false;
    };
  }, []);
  return affiliations;
}

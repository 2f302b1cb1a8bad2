// The landing page's small decisions, kept apart from its markup.

export type LandingTab = 'privacy' | 'support' | 'terms';

const TABS: readonly LandingTab[] = ['privacy', 'support', 'terms'];

/** The tab named by the query, or null for the main view. */
export function landingTab(value: string | null): LandingTab | null {
  return TABS.find((tab) => tab === value) ?? null;
}

export const SHARE_CODE_MAX_LENGTH = 10;

/** What the share-code field holds after an edit. */
export function editedShareCode(typed: string): string {
  return typed.toUpperCase().slice(0, SHARE_CODE_MAX_LENGTH);
}

/** The viewer's address for a code, or null while there is nothing to submit. */
export function shareViewerPath(code: string): string | null {
  const trimmed = code.trim();
  return trimmed === '' ? null : `/share?code=${encodeURIComponent(trimmed)}`;
}

/** The mobile web application's address as a link target; a bare host name gets https. */
export function mobileWebHref(address: string): string {
  return /^[a-z][a-z0-9+.-]*:\/\//i.test(address) ? address : `https://${address}`;
}

// A section counts as the one being read when its top edge lies this far around the viewport's top.
const ACTIVE_ABOVE = 100;
const ACTIVE_BELOW = 200;

/**
 * The index of the first section (in list order) whose top edge, relative to the viewport's top,
 * lies in the active band; null keeps the previous choice.
 */
export function activeSectionIndex(tops: readonly number[]): number | null {
  const index = tops.findIndex((top) => top >= -ACTIVE_ABOVE && top <= ACTIVE_BELOW);
  return index === -1 ? null : index;
}

'use client';

/**
 * Mount point of the start-up update prompt. It shows nothing until the update flow is built;
 * the root layout already mounts it on every page.
 */
export function UpdateDialog() {
  return null;
}

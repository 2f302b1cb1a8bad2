// Which store page the download route sends a visitor to.
import { googlePlayUrl, iosAppStoreUrl } from '@/lib/i18n/texts/deployment';

export type Store = 'ios' | 'android';

export const storePages: Readonly<Record<Store, string>> = { ios: iosAppStoreUrl, android: googlePlayUrl };

/** The forced `platform` query value wins; otherwise a phone's user agent picks the store. */
export function storeFor(platform: string | null, userAgent: string): Store | null {
  if (platform === 'ios' || platform === 'android') return platform;
  const agent = userAgent.toLowerCase();
  if (['iphone', 'ipad', 'ipod'].some((device) => agent.includes(device))) return 'ios';
  if (agent.includes('android')) return 'android';
  return null;
}

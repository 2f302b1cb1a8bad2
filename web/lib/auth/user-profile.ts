import { appConfig } from '@/lib/config/app-config';

export type UserRole = 'user' | 'admin' | 'super_admin';

/** The signed-in user, as `data` of GET "/api/auth". */
export interface UserProfile {
  role: UserRole;
  is_approved: boolean;
  email: string;
  name: string;
  picture: string[];
  affiliation: string;
  can_broadcast: boolean;
}

export const DEFAULT_PROFILE_PICTURE = '/images/user-profile-default.png';

/** The picture to draw: the first one, unless it lies on the profile-picture storage host. */
export function profilePictureUrl(user: Pick<UserProfile, 'picture'> | null | undefined): string {
  const first = user?.picture?.[0];
  if (first && !first.includes(appConfig.profilePictureHost)) return first;
  return DEFAULT_PROFILE_PICTURE;
}

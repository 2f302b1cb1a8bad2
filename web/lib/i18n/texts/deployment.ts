// Addresses that a deployment sets at build time; the texts that mention them embed them.
export const supportEmail = process.env.NEXT_PUBLIC_SUPPORT_EMAIL || 'support@vemora.app';
export const mobileWebAddress = process.env.NEXT_PUBLIC_MOBILE_WEB_ADDRESS || 'm.vemora.app';
export const legalEmail = process.env.NEXT_PUBLIC_LEGAL_EMAIL || 'legal@vemora.app';
export const iosAppStoreUrl = process.env.NEXT_PUBLIC_IOS_APP_STORE_URL || 'https://apps.apple.com/app/vemora/id0000000000';
export const googlePlayUrl =
  process.env.NEXT_PUBLIC_GOOGLE_PLAY_URL || 'https://play.google.com/store/apps/details?id=app.vemora.mobile';

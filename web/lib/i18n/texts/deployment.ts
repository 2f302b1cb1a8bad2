// Addresses that a deployment sets at build time; the texts that mention them embed them.
export const supportEmail = process.env.NEXT_PUBLIC_SUPPORT_EMAIL || 'support@vemora.app';
export const mobileWebAddress = process.env.NEXT_PUBLIC_MOBILE_WEB_ADDRESS || 'm.vemora.app';

// The QR code of a share link, drawn by the `qrcode` package.
import QRCode from 'qrcode';

export const SHARE_QR_OPTIONS = {
  errorCorrectionLevel: 'M',
  type: 'image/png',
  width: 200,
  margin: 2,
  color: { dark: '#2166A4', light: '#FFFFFF' },
} as const;

/** A PNG data URL of the link's QR code. */
export function shareQrDataUrl(link: string): Promise<string> {
  return QRCode.toDataURL(link, { ...SHARE_QR_OPTIONS, color: { ...SHARE_QR_OPTIONS.color } });
}

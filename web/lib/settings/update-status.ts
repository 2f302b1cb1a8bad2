import type { Translate } from '@/lib/i18n/LanguageProvider';
import type { UpdateReport } from '@/lib/update/update-flow';

/** The status text beside the version for a report of the manual update. */
export function updateStatusText(report: UpdateReport, t: Translate): string {
  switch (report.kind) {
    case 'checking':
      return t('ovUpdChecking');
    case 'available':
      return `v${report.version} ${t('ovUpdFound')}`;
    case 'downloading':
      if (report.total !== null && report.total > 0) {
        return `${t('ovUpdDownloading')} ${Math.floor((report.downloaded / report.total) * 100)}%`;
      }
      return `${t('ovUpdDownloadingMb')} (${Math.floor(report.downloaded / 1048576)}MB)`;
    case 'installing':
      return t('ovUpdInstalling');
    case 'up-to-date':
      return t('ovUpdUpToDate');
    case 'error':
      return `${t('ovUpdError')}: ${report.message.slice(0, 40)}`;
  }
}

/** Whether a report belongs to a running update (the check button waits). */
export function updateBusy(report: UpdateReport | null): boolean {
  return report !== null && (report.kind === 'checking' || report.kind === 'downloading' || report.kind === 'installing');
}

import type { TextGroup } from '../types';

// Share-code label of the share viewer.
export const shareTexts = {
  shareCodeColonLabel: {
    en: 'Share code:',
    ko: '공유 코드:',
    ja: '共有コード：',
    zh: '共享码：',
    vi: 'Mã chia sẻ:',
  },
} satisfies TextGroup;

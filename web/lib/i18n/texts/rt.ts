import type { TextGroup } from '../types';

// Dialog shown when another start on the same account took the recording over.
export const rtTexts = {
  rtTitle: {
    en: 'Recording stopped',
    ko: '녹음이 중지되었습니다',
    ja: '録音が停止しました',
    zh: '录制已停止',
    vi: 'Đã dừng ghi',
  },
  rtBody: {
    en: 'This recording was stopped because a new recording was started somewhere else on this account.',
    ko: '같은 계정으로 다른 곳에서 새 녹음이 시작되어 이 녹음이 중지되었습니다.',
    ja: '同じアカウントで別の場所から新しい録音が開始されたため、この録音は停止しました。',
    zh: '由于此账户在其他地方开始了新的录制，此录制已停止。',
    vi: 'Phiên ghi này đã dừng vì một phiên ghi mới được bắt đầu ở nơi khác bằng cùng tài khoản.',
  },
} satisfies TextGroup;

import type { TextGroup } from '../types';

// Credit-exhausted dialog.
export const cwTexts = {
  cwTitle: {
    en: 'Insufficient Credit',
    ko: '크레딧 부족',
    ja: 'クレジット不足',
    zh: '额度不足',
    vi: 'Không đủ tín dụng',
  },
  cwBody: {
    en: 'You have used all available credits. Please recharge your credits and try again.',
    ko: '사용 가능한 크레딧을 모두 사용했습니다. 크레딧을 충전한 뒤 다시 시도해 주세요.',
    ja: '利用可能なクレジットをすべて使い切りました。クレジットをチャージしてから、もう一度お試しください。',
    zh: '您的可用额度已用完。请充值后重试。',
    vi: 'Bạn đã dùng hết tín dụng hiện có. Vui lòng nạp thêm tín dụng rồi thử lại.',
  },
} satisfies TextGroup;

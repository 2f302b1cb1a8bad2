import type { TextGroup } from '../types';

// Caption start hint.
export const capTexts = {
  capStartHintPre: {
    en: 'Press the ',
    ko: '아래의 ',
    ja: '下の ',
    zh: '点击下方的 ',
    vi: 'Nhấn nút ',
  },
  capStartHintPost: {
    en: ' button below to start Realtime Interpretation.',
    ko: ' 버튼을 눌러 실시간 통역을 시작하세요.',
    ja: ' ボタンを押して、リアルタイム通訳を開始してください。',
    zh: ' 按钮，开始实时翻译。',
    vi: ' bên dưới để bắt đầu phiên dịch trực tiếp.',
  },
} satisfies TextGroup;

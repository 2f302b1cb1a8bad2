import type { TextGroup } from '../types';

// Caption start hint, and what the empty panel says while the open document is not loaded.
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
  capDocumentLoading: {
    en: 'Loading this document…',
    ko: '문서를 불러오는 중…',
    ja: 'ドキュメントを読み込んでいます…',
    zh: '正在加载文档…',
    vi: 'Đang tải tài liệu…',
  },
  capDocumentLoadFailed: {
    en: 'This document could not be loaded. Recording into it stays off until it loads, so that nothing stored is overwritten.',
    ko: '이 문서를 불러오지 못했습니다. 저장된 내용을 덮어쓰지 않도록 문서를 불러올 때까지 녹음할 수 없습니다.',
    ja: 'このドキュメントを読み込めませんでした。保存された内容を上書きしないよう、読み込めるまで録音はできません。',
    zh: '无法加载此文档。为避免覆盖已保存的内容，加载完成前无法录音。',
    vi: 'Không thể tải tài liệu này. Để không ghi đè nội dung đã lưu, bạn chưa thể ghi âm cho đến khi tài liệu được tải.',
  },
  capDocumentLoadRetry: {
    en: 'Try again',
    ko: '다시 시도',
    ja: '再試行',
    zh: '重试',
    vi: 'Thử lại',
  },
  capShowEarlier: {
    en: 'Show earlier captions',
    ko: '이전 자막 보기',
    ja: '以前の字幕を表示',
    zh: '显示更早的字幕',
    vi: 'Xem phụ đề trước đó',
  },
} satisfies TextGroup;

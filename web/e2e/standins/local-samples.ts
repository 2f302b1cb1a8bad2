// What the local user's three sample documents hold in `scripts/start --local`: the first two a
// stored log (the second with the computer sound's captions too), the third only translation
// rows, translated into Korean and English, one of them spoken in Korean (a two-way conversation).
import type { DocumentLog, DocumentLogs, TranslationRow } from './document-logs';

const entry = (text: string, timestamp: string, contentIndex: number, source: 'mic' | 'desktop' = 'mic', lang?: string) => ({
  role: 'user' as const, text, timestamp, contentIndex, source, ...(lang ? { lang } : {}),
});

const WELCOME: DocumentLog = {
  transcription: [
    entry('Welcome to the local mode of Vemora.', '00 : 02', 0, 'mic', 'en'),
    entry('Everything you see here comes from the stand-ins on this machine.', '00 : 09', 1, 'mic', 'en'),
  ],
  interpretation: [
    entry('Vemora 로컬 모드에 오신 것을 환영합니다.', '00 : 02', 0, 'mic', 'ko'),
    entry('여기 보이는 모든 것은 이 컴퓨터의 스탠드인에서 옵니다.', '00 : 09', 1, 'mic', 'ko'),
  ],
  elapsedTime: 14,
  selectedLang: '한국어',
  inputLang: 'English',
};

const MEETING: DocumentLog = {
  transcription: [
    entry('Shall we start with the agenda?', '00 : 03', 0, 'mic', 'en'),
    entry('Yes, the first item is the budget.', '00 : 07', 0, 'desktop', 'en'),
    entry('Then the schedule for next week.', '00 : 12', 1, 'mic', 'en'),
  ],
  interpretation: [
    entry('안건부터 시작할까요?', '00 : 03', 0, 'mic', 'ko'),
    entry('네, 첫 번째 안건은 예산입니다.', '00 : 07', 0, 'desktop', 'ko'),
    entry('그다음은 다음 주 일정입니다.', '00 : 12', 1, 'mic', 'ko'),
  ],
  elapsedTime: 95,
  selectedLang: '한국어',
  inputLang: 'English',
};

const LECTURE_ROWS: TranslationRow[] = [
  { doc_num: '3', segment_index: 0, original_text: 'Today we look at how cells divide.', timestamp: '00 : 04', original_lang: 'en',
    ko_translation: '오늘은 세포가 어떻게 분열하는지 살펴봅니다.', en_translation: 'Today we look at how cells divide.' },
  { doc_num: '3::desktop', segment_index: 0, original_text: 'The slides are on the course page.', timestamp: '00 : 10', original_lang: 'en',
    ko_translation: '슬라이드는 강의 페이지에 있습니다.', en_translation: 'The slides are on the course page.' },
  { doc_num: '3', segment_index: 1, original_text: '질문이 있으면 언제든지 물어보세요.', timestamp: '00 : 15', original_lang: 'ko',
    ko_translation: '질문이 있으면 언제든지 물어보세요.', en_translation: 'Ask any time if you have a question.' },
];

export function storeSampleDocuments(logs: DocumentLogs): void {
  logs.setLog('1', WELCOME);
  logs.setLog('2', MEETING);
  logs.setRows('3', LECTURE_ROWS);
}

import type { TextGroup } from '../types';

// Share dialog.
export const shmTexts = {
  shmCreated: {
    en: 'Share Created',
    ko: '공유가 생성되었습니다',
    ja: '共有を作成しました',
    zh: '共享已创建',
    vi: 'Đã tạo liên kết chia sẻ',
  },
  shmLinkWithPw: {
    en: 'Share link (password included)',
    ko: '공유 링크 (비밀번호 포함)',
    ja: '共有リンク（パスワード付き）',
    zh: '共享链接（含密码）',
    vi: 'Liên kết chia sẻ (kèm mật khẩu)',
  },
  shmCopyLink: {
    en: 'Copy link',
    ko: '링크 복사',
    ja: 'リンクをコピー',
    zh: '复制链接',
    vi: 'Sao chép liên kết',
  },
  shmLinkIncludesPw: {
    en: 'This link includes the password, so anyone who has it can open the session directly.',
    ko: '이 링크에는 비밀번호가 포함되어 있어 링크를 가진 사람은 누구나 바로 세션을 열 수 있습니다.',
    ja: 'このリンクにはパスワードが含まれているため、リンクを知っている人は誰でもすぐにセッションを開けます。',
    zh: '此链接包含密码，任何拥有此链接的人都可以直接打开会话。',
    vi: 'Liên kết này đã kèm mật khẩu, nên bất kỳ ai có liên kết đều có thể mở phiên ngay.',
  },
  shmShareCode: {
    en: 'Share Code',
    ko: '공유 코드',
    ja: '共有コード',
    zh: '共享码',
    vi: 'Mã chia sẻ',
  },
  shmAccessPassword: {
    en: 'Access Password',
    ko: '접속 비밀번호',
    ja: 'アクセスパスワード',
    zh: '访问密码',
    vi: 'Mật khẩu truy cập',
  },
  shmScanToAccess: {
    en: 'Scan to Access',
    ko: '스캔하여 접속',
    ja: 'スキャンしてアクセス',
    zh: '扫码访问',
    vi: 'Quét để truy cập',
  },
  shmScanHint: {
    en: 'Scan this QR code to directly access the shared content',
    ko: '이 QR 코드를 스캔하면 공유된 콘텐츠에 바로 접속할 수 있습니다',
    ja: 'このQRコードをスキャンすると、共有コンテンツに直接アクセスできます',
    zh: '扫描此二维码即可直接访问共享内容',
    vi: 'Quét mã QR này để truy cập trực tiếp nội dung được chia sẻ',
  },
  shmCopied: {
    en: 'Copied!',
    ko: '복사했습니다!',
    ja: 'コピーしました！',
    zh: '已复制！',
    vi: 'Đã sao chép!',
  },
  shmCopyShareLink: {
    en: 'Copy Share Link',
    ko: '공유 링크 복사',
    ja: '共有リンクをコピー',
    zh: '复制共享链接',
    vi: 'Sao chép liên kết chia sẻ',
  },
} satisfies TextGroup;

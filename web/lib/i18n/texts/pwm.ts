import type { TextGroup } from '../types';

// Share viewer's password prompt.
export const pwmTexts = {
  pwmVerifyingAccess: {
    en: 'Verifying access…',
    ko: '접속 권한을 확인하는 중…',
    ja: 'アクセスを確認しています…',
    zh: '正在验证访问权限…',
    vi: 'Đang xác minh quyền truy cập…',
  },
  pwmAccessTitle: {
    en: 'Password required',
    ko: '비밀번호가 필요합니다',
    ja: 'パスワードが必要です',
    zh: '需要密码',
    vi: 'Cần mật khẩu',
  },
  pwmSubtitle: {
    en: 'This live session is protected by a password.',
    ko: '이 실시간 세션은 비밀번호로 보호되어 있습니다.',
    ja: 'このライブセッションはパスワードで保護されています。',
    zh: '此实时会话受密码保护。',
    vi: 'Phiên trực tiếp này được bảo vệ bằng mật khẩu.',
  },
  pwmEnterShared: {
    en: 'Enter the 4-digit password that was shared with you.',
    ko: '전달받은 4자리 비밀번호를 입력하세요.',
    ja: '共有された4桁のパスワードを入力してください。',
    zh: '请输入分享给您的 4 位密码。',
    vi: 'Nhập mật khẩu gồm 4 chữ số đã được chia sẻ với bạn.',
  },
  pwmIncorrect: {
    en: 'Incorrect password. Please try again.',
    ko: '비밀번호가 올바르지 않습니다. 다시 시도해 주세요.',
    ja: 'パスワードが正しくありません。もう一度お試しください。',
    zh: '密码错误，请重试。',
    vi: 'Mật khẩu không đúng. Vui lòng thử lại.',
  },
  pwmError: {
    en: 'Could not verify the password. Please try again later.',
    ko: '비밀번호를 확인하지 못했습니다. 잠시 후 다시 시도해 주세요.',
    ja: 'パスワードを確認できませんでした。しばらくしてからもう一度お試しください。',
    zh: '无法验证密码。请稍后重试。',
    vi: 'Không thể xác minh mật khẩu. Vui lòng thử lại sau.',
  },
  pwm4digit: {
    en: 'Please enter all 4 digits.',
    ko: '4자리 숫자를 모두 입력해 주세요.',
    ja: '4桁の数字をすべて入力してください。',
    zh: '请输入完整的 4 位数字。',
    vi: 'Vui lòng nhập đủ 4 chữ số.',
  },
  pwmVerifying: {
    en: 'Verifying…',
    ko: '확인 중…',
    ja: '確認中…',
    zh: '正在验证…',
    vi: 'Đang xác minh…',
  },
  pwmAccess: {
    en: 'View session',
    ko: '세션 보기',
    ja: 'セッションを見る',
    zh: '查看会话',
    vi: 'Xem phiên',
  },
} satisfies TextGroup;

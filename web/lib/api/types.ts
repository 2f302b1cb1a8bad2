// Answers of the main REST service, as far as the web interface reads them. Payloads sit in
// `data` unless a call names top-level fields. Fields the interface does not read are left out.
import type { UserProfile } from '@/lib/auth/user-profile';

export interface DataAnswer<T> {
  data: T;
}

export interface ErrorAnswer {
  message?: string;
}

// auth
export type UserAnswer = DataAnswer<UserProfile>;
export interface RefreshTokenRequest {
  refreshToken: string;
}
export type RefreshTokenAnswer = DataAnswer<{ newAccessToken: string; newRefreshToken?: string }>;
export interface ForgotPasswordRequest {
  email: string;
}
export interface VerifyResetOtpRequest {
  email: string;
  otp: number;
}
export type VerifyResetOtpAnswer = DataAnswer<{ resetToken: string }>;
export interface ResetPasswordRequest {
  resetToken: string;
  newPassword: string;
}

// billing and user
export interface BillingPlansAnswer {
  eligible?: boolean;
  current?: { planTier?: string; subStatus?: string; periodEnd?: string; cancelAtPeriodEnd?: boolean } | null;
}
export type AffiliationAdminAnswer = DataAnswer<string | null>;
export interface CreditBucket {
  minLeft: number | string;
  total: number | string;
}
export interface CreditAnswer {
  minLeft: number;
  totalCredits: number;
  base?: CreditBucket;
  topup?: CreditBucket;
}
export interface CreditDecreaseRequest {
  docNum: number;
  elapsedMinute: 1;
}
export interface CreditDecreaseAnswer {
  minLeft: number;
}

// documents
export interface DocumentEntry {
  doc_num: number;
  doc_name: string;
  timestamp: string;
}
export type DocumentListAnswer = DataAnswer<DocumentEntry[]>;
export interface CreateDocumentRequest {
  docName: string;
}
export type CreateDocumentAnswer = DataAnswer<{ doc_num: number }>;
export interface DeleteDocumentRequest {
  docNum: number;
}
export interface SaveTitleRequest {
  transcriptionTitle: string;
  docNum: number;
}
/** The transcript entries keep the session's own shape. */
export interface StoredLogData {
  transcription: unknown[];
  interpretation: unknown[];
  elapsedTime: number;
  selectedLang: string;
  inputLang: string;
}
export interface StoredLogAnswer {
  status: string;
  data: Array<{ log_data: StoredLogData }>;
}
export type TranslationLanguageColumn =
  | 'ko_translation' | 'en_translation' | 'zh_translation' | 'zh_tw_translation' | 'ja_translation'
  | 'vi_translation' | 'th_translation' | 'id_translation' | 'ar_translation' | 'ne_translation'
  | 'uz_translation' | 'bn_translation';
export type TranslationRow = {
  doc_num: string | number | null;
  segment_index: number;
  original_text: string;
  timestamp: number | string;
  original_lang?: string;
  speaker_num?: number | null;
  user_translation?: string | null;
  user_translation_lang?: string | null;
} & Partial<Record<TranslationLanguageColumn, string | null>>;
export interface TranslationRowsAnswer {
  translations: TranslationRow[];
}

// main
export interface TranslateRequest {
  textInput: string;
  transHistory: Array<{ role: 'user' | 'assistant'; content: string }>;
  inputLang: string;
  outputLang: string;
  timestamp: number | string;
  docNum?: number;
  index: number;
  isPartial: false;
  glossaryTerms?: string[];
}
export type TranslateAnswer = DataAnswer<string>;
export interface GenerateTitleRequest {
  text: string;
  outputLang: string;
}
export type GenerateTitleAnswer = DataAnswer<{ title: string }>;
/** The answer of summarize is a stream of "data: {json}" blocks separated by an empty line. */
export interface SummarizeRequest {
  text: string;
  outputLang: string;
  templateId?: string;
  docNum?: number;
}
export interface SummaryStreamBlock {
  content: string;
}

// summaries
export type SummaryResultsAnswer = DataAnswer<Array<{ template_id: string | null; summary_text: string }>>;
export interface SummaryTemplate {
  id: string;
  name: string;
  prompt_template: string;
}
export type SummaryTemplatesAnswer = DataAnswer<SummaryTemplate[]>;
export type SummaryTemplateAnswer = DataAnswer<SummaryTemplate>;
export interface CreateTemplateRequest {
  name: string;
  promptTemplate: string;
  isDefault: boolean;
}
export interface UpdateTemplateRequest {
  name: string;
  promptTemplate: string;
}

// materials
export type MaterialStatus = 'uploading' | 'converting' | 'extracting' | 'ready' | 'error';
export interface Material {
  id: string | number;
  filename: string;
  status: MaterialStatus;
  error_message: string | null;
  glossary: string[] | null;
}
export type MaterialsAnswer = DataAnswer<Material[]>;
export interface MaterialGlossaryRequest {
  glossary: string[];
}
export interface MaterialUploadUrlAnswer {
  upload_url: string;
  storage_path: string;
  material_id: string | number;
}
export interface MaterialConvertRequest {
  storage_path: string;
  filename: string;
  material_id: string | number;
  file_size: number;
}
export interface PublicGlossaryAnswer {
  glossary?: string[];
}

// sharing
export interface GetOrCreateShareRequest {
  docNum: number;
}
export interface GetOrCreateShareAnswer {
  shareCode: string;
  password: string;
}
export interface ShareVerifyRequest {
  shareCode: string;
  password: string;
}
export interface ShareVerifyAnswer {
  success: boolean;
}
export interface ShareInfoAnswer {
  docName: string;
}

// support
export type SupportCategory = 'usage' | 'bug' | 'account' | 'billing' | 'feature' | 'etc';
export type SupportStatus = 'open' | 'answered' | 'closed';
export interface SupportAuthor {
  email: string;
  nickname: string;
}
export interface SupportImage {
  path: string;
  url?: string;
}
export interface SupportComment {
  id: string;
  body: string;
  is_admin_reply: boolean;
  author: SupportAuthor;
  created_at: string;
  images?: SupportImage[];
}
export interface SupportInquiry {
  id: string;
  category: SupportCategory;
  status: SupportStatus;
  user_unread?: boolean;
  title: string;
  body: string;
  created_at: string;
  updated_at: string;
  author: SupportAuthor;
}
export interface SupportInquiryDetail extends SupportInquiry {
  images: SupportImage[];
  comments: SupportComment[];
}
export type SupportListAnswer = DataAnswer<SupportInquiry[]>;
export type SupportDetailAnswer = DataAnswer<SupportInquiryDetail>;
export interface NewInquiryRequest {
  title: string;
  body: string;
  category: SupportCategory;
  imagePaths: string[];
  lang: string;
}
export type ChangeInquiryRequest = { title: string; body: string; category: SupportCategory } | { status: SupportStatus };
export interface NewCommentRequest {
  body: string;
  imagePaths: string[];
}
export type SupportUploadUrlAnswer = DataAnswer<{ signedUrl: string; path: string }>;
export type SupportUnreadCountAnswer = DataAnswer<{ count: number }>;

// administration
export interface AdminUserRow {
  id: string | number;
  nickname: string;
  email: string;
  affiliation: string | null;
  role: UserProfile['role'];
  is_approved: boolean;
  total_credits: number;
  used_credits: number;
  createdat: string;
}
export interface AdminUsersAnswer {
  data: AdminUserRow[];
  pagination: { totalPages: number };
}
export interface DashboardStats {
  totalUsers: number;
  approvedUsers: number;
  pendingUsers: number;
  totalCreditsAllocated: number;
  totalCreditsUsed: number;
}
export type DashboardStatsAnswer = DataAnswer<DashboardStats>;
export interface Affiliation {
  id: string | number;
  name: string;
  is_active: boolean;
  display_order: number;
}
export type AffiliationsAnswer = DataAnswer<Affiliation[]>;
export interface ApproveRequest {
  approved: boolean;
}
export interface CreditsRequest {
  credits: number;
  operation: 'add' | 'subtract';
}
export interface CreditsAnswer {
  warning?: string;
}
export interface RoleRequest {
  role: 'user' | 'admin';
  managed_domain: string;
}
export interface AffiliationRequest {
  affiliation: string;
}

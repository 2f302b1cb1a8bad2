'use client';

import { useRouter } from 'next/navigation';
import { PageHeaderSidebarToggle } from '@/components/documents-sidebar/sidebar-frame';
import { useState, type ReactNode } from 'react';
import { Button, CopyPopover, Input, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/components/ui';
import { stepFontSize } from '@/lib/overlay/display-preferences';
import { COPY_CHOICES, copyText, type CopySource } from '@/components/caption-view/copy-text';
import { getStoredToken } from '@/lib/auth/token-store';
import { useLanguage } from '@/lib/i18n';
import type { MicDevice } from '@/lib/mic-selection/device-list';

const START_TIME_PLACEHOLDER = 'YYYY/MM/DD hh:mm';
const COPIED_MS = 1000;

export interface BrowserPageHeaderProps {
  title: string;
  onTitleChange: (title: string) => void;
  startTime: string | undefined;
  fontSize: number;
  onFontSizeChange: (size: number) => void;
  mics: readonly MicDevice[];
  selectedMicId: string;
  onSelectMic: (deviceId: string) => void;
  /** The Share button, given only when a document is open and sharing is allowed. */
  share?: ReactNode;
  copy: CopySource;
}

function offersMicChoice(mics: readonly MicDevice[]): boolean {
  if (typeof navigator !== 'undefined' && /iPhone|iPad|iPod/.test(navigator.userAgent)) return false;
  return mics.filter((mic) => mic.deviceId.trim() !== '').length > 1;
}

function ThemeToggle() {
  const { t } = useLanguage();
  const [dark, setDark] = useState(() => typeof document !== 'undefined' && document.documentElement.classList.contains('dark'));
  const toggle = () => {
    document.documentElement.classList.toggle('dark', !dark);
    setDark(!dark);
  };
  return (
    <Button variant="ghost" size="icon" aria-label={t('mcToggleTheme')} title={t('mcToggleTheme')} onClick={toggle}>
      {dark ? '☾' : '☀'}
    </Button>
  );
}

function FontStepper({ size, onChange }: { size: number; onChange: (size: number) => void }) {
  const { t } = useLanguage();
  return (
    <div className="flex items-center gap-1" data-font-stepper="">
      <Button variant="ghost" size="icon" aria-label={t('mcDecreaseFont')} title={t('mcDecreaseFont')} onClick={() => onChange(stepFontSize(size, -1))}>−</Button>
      <span data-font-size="" className="w-6 text-center text-sm tabular-nums">{size}</span>
      <Button variant="ghost" size="icon" aria-label={t('mcIncreaseFont')} title={t('mcIncreaseFont')} onClick={() => onChange(stepFontSize(size, 1))}>+</Button>
    </div>
  );
}

/** The browser layout's page header: the document's title and the caption list's tools. */
export function BrowserPageHeader(props: BrowserPageHeaderProps) {
  const { t } = useLanguage();
  const router = useRouter();
  const [loggedIn] = useState(() => getStoredToken('accessToken') !== undefined);
  return (
    <header data-browser-header="" className="flex flex-wrap items-center gap-3 border-b px-4 py-2">
      <PageHeaderSidebarToggle />
      {/* Room for a readable title: in a narrow window the tools move to a row of their own instead. */}
      <div className="min-w-0 flex-[1_1_10rem]">
        <Input
          value={props.title}
          placeholder={t('mcUntitled')}
          onChange={(event) => props.onTitleChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') event.currentTarget.blur();
          }}
          className="border-none px-0 text-lg font-semibold shadow-none"
        />
        <div data-start-time="" className={`truncate text-xs ${props.startTime ? 'text-neutral-500' : 'text-neutral-400'}`}>
          {props.startTime ?? START_TIME_PLACEHOLDER}
        </div>
      </div>
      <ThemeToggle />
      <FontStepper size={props.fontSize} onChange={props.onFontSizeChange} />
      {offersMicChoice(props.mics) && (
        <Select value={props.selectedMicId || undefined} onValueChange={props.onSelectMic}>
          <SelectTrigger className="w-48" aria-label={t('mcAudioInputDevice')}>
            <SelectValue placeholder={t('mcAudioInputDevice')} />
          </SelectTrigger>
          <SelectContent>
            {props.mics.filter((mic) => mic.deviceId.trim() !== '').map((mic) => (
              <SelectItem key={mic.deviceId} value={mic.deviceId}>{mic.label || t('mcMicrophone')}</SelectItem>
            ))}
          </SelectContent>
        </Select>
      )}
      {props.share}
      <CopyPopover marker="data-copy-popover" choices={COPY_CHOICES} initialChoice="transcription"
        textOf={(choice) => copyText(choice, props.copy)} failedText="lcCopyFailed" copiedMs={COPIED_MS} />
      {!loggedIn && <Button size="sm" onClick={() => router.push('/login')}>{t('mcLogin')}</Button>}
    </header>
  );
}

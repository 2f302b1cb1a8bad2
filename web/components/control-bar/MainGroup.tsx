'use client';

import type { ReactNode } from 'react';
import { cn } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { useSession } from '@/lib/session';
import { ShareIcon, Slashed, SwapIcon, VoiceIcon } from '@/components/ui/bar-icons';
import { BarSwitch, Separator } from './BarSwitch';
import { BarTooltip } from './BarTooltip';
import type { ControlBarProps } from './control-bar-props';
import type { InputReminder } from './input-reminder';
import { LanguagePicker } from './LanguagePicker';
import { MicPicker } from './MicPicker';

/**
 * The mode switch, sharing, the plain voice switch, the microphone picker and the languages.
 * `flow`: its controls are items of the enclosing wrapping row, not a group of their own.
 */
export function MainGroup({ props, reminder, flow = false }: { props: ControlBarProps; reminder?: InputReminder; flow?: boolean }) {
  const { t } = useLanguage();
  const { state } = useSession();
  const { settings } = state;
  const recording = state.isAudioRecording;
  const meeting = settings.isPushToTalkEnabled;
  const blocked = !meeting && props.virtualMicInstalled === false;
  const hasLanguages = props.onSelectInputLang || props.onSelectOutputLang || props.onSwapLanguages;
  const entries: Array<[string, ReactNode]> = [];
  if (props.onMeetingModeChange) {
    entries.push(['mode', (
      <BarTooltip text={blocked ? t('ovMeetingNeedsVm') : t('cbModeToggleTip')}>
        <button type="button" data-mode-switch="" aria-pressed={meeting} disabled={recording || blocked}
          onClick={() => props.onMeetingModeChange?.(!meeting)}
          className={cn('rounded-md px-2 py-1 font-semibold hover:bg-white/10 disabled:cursor-not-allowed disabled:opacity-50',
            meeting ? 'text-primary' : 'text-neutral-400')}>
          {meeting ? t('cbModeInterpret') : t('cbModeRecord')}
        </button>
      </BarTooltip>
    )]);
  }
  if (props.onShareClick) {
    entries.push(['share', (
      <BarTooltip text={props.docNum ? t('cbCreateShareLink') : t('cbStartRecordingFirst')}>
        <button type="button" data-share="" aria-label={props.docNum ? t('cbCreateShareLink') : t('cbStartRecordingFirst')}
          disabled={props.isCreatingShare ?? false}
          onClick={() => (props.docNum ? props.onShareClick?.() : props.onShareUnavailable?.())}
          className="rounded-md px-1.5 py-1 hover:bg-white/10 disabled:cursor-not-allowed disabled:opacity-50">
          <ShareIcon />
        </button>
      </BarTooltip>
    )]);
  }
  if (props.onToggleTTS) {
    entries.push(['voice', (
      <BarSwitch data-switch="voice" label={t('cbTtsLabel')} on={settings.enableTTS}
        tooltip={settings.enableTTS ? t('cbTtsOn') : t('cbTtsOff')} onPress={() => props.onToggleTTS?.(!settings.enableTTS)}
        icon={<Slashed off={!settings.enableTTS}><VoiceIcon /></Slashed>} />
    )]);
  }
  if (props.onAudioDeviceChange) {
    entries.push(['mic', (
      <MicPicker audioDevices={props.audioDevices ?? []} selectedAudioDeviceId={state.selectedMicId}
        onAudioDeviceChange={props.onAudioDeviceChange} onRefreshAudioDevices={props.onRefreshAudioDevices}
        isAudioDeviceLocked={recording} isAudioDevicesLoading={props.isAudioDevicesLoading ?? false}
        micPermission={props.micPermission} reminder={reminder} />
    )]);
  }
  if (hasLanguages) {
    entries.push(['languages', (
      <span className="inline-flex items-center gap-0.5">
        <LanguagePicker direction="input" languages={props.inputLanguages ?? []} selected={settings.inputLang}
          onSelect={props.onSelectInputLang} disabled={recording} />
        <BarTooltip text={t('cbSwapLangs')}>
          <button type="button" aria-label={t('cbSwapLangsAria')} disabled={recording} onClick={props.onSwapLanguages}
            className="rounded-md px-1 py-1 hover:bg-white/10 disabled:cursor-not-allowed disabled:opacity-50">
            <SwapIcon width={14} height={14} />
          </button>
        </BarTooltip>
        <LanguagePicker direction="output" languages={props.outputLanguages ?? []} selected={settings.outputLang}
          onSelect={props.onSelectOutputLang} disabled={recording} />
      </span>
    )]);
  }
  // Each control carries the separator after it, so that a row that wraps never starts with one;
  // one that ends a row is hidden by the bar.
  return (
    <div data-group="main" className={cn('items-center gap-1', flow ? 'contents' : 'flex')}>
      {entries.map(([key, control], i) => (
        <span key={key} className="inline-flex items-center gap-1">
          {control}
          {i < entries.length - 1 && <Separator />}
        </span>
      ))}
    </div>
  );
}

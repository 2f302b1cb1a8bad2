'use client';

import { useState } from 'react';
import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { useLanguage } from '@/lib/i18n';
import { effectiveMicVoice } from '@/lib/interpretation/mode-rules';
import { useSession } from '@/lib/session';
import { noDragMarker } from '@/lib/overlay/markers';
import { HelpIcon, MicIcon, MonitorIcon, Slashed, VoiceIcon } from '@/components/ui/bar-icons';
import { BarSwitch, Separator } from './BarSwitch';
import { BarTooltip } from './BarTooltip';
import type { ControlBarProps, VirtualMicTrafficStatus } from './control-bar-props';

export function ComputerSoundGroup({ props, labelRef, wrap = false }: { props: ControlBarProps; labelRef: (el: HTMLElement | null) => void; wrap?: boolean }) {
  const { t } = useLanguage();
  const { state: { settings }, actions } = useSession();
  const muted = settings.isDesktopMuted;
  const voiceOn = settings.desktopEnableTts;
  return (
    <div data-group="computer-sound" className={`flex items-center gap-1 ${wrap ? 'flex-wrap' : ''}`}>
      {props.muteSwitches && (
        <BarTooltip text={muted ? t('cbSystemSoundMuted') : t('cbSystemSoundOn')}>
          <button type="button" role="switch" aria-checked={!muted} aria-label={t('cbSystemSound')} onClick={() => actions.updateSettings({ isDesktopMuted: !muted })}
            className={`inline-flex items-center gap-1 rounded-md px-1.5 py-1 hover:bg-white/10 ${muted ? 'text-neutral-400' : 'text-emerald-400'}`}>
            <Slashed off={muted}><MonitorIcon /></Slashed>
            {!wrap && <span ref={labelRef} className="whitespace-nowrap">{t('cbSystemSound')}</span>}
          </button>
        </BarTooltip>
      )}
      {props.onToggleDesktopTts && (
        <BarSwitch data-switch="desktop-voice" label={t('cbTtsLabel')} tone="emerald" on={voiceOn && !muted} disabled={muted}
          tooltip={muted ? t('cbSystemTtsMuted') : voiceOn ? t('cbSystemTtsOn') : t('cbSystemTtsOff')}
          onPress={() => props.onToggleDesktopTts?.(!voiceOn)} iconOnly={wrap}
          icon={<Slashed off={!voiceOn || muted}><VoiceIcon /></Slashed>} />
      )}
    </div>
  );
}

const STATUS_DOT: Record<VirtualMicTrafficStatus, string> = {
  active: 'bg-emerald-500',
  idle: 'bg-yellow-400',
  not_installed: 'bg-white border border-neutral-400',
};

function VirtualMicStatus({ status, helpFirst }: { status: VirtualMicTrafficStatus; helpFirst: boolean }) {
  const { t } = useLanguage();
  const [helpOpen, setHelpOpen] = useState(false);
  const dot = <span key="dot" data-vmic-status={status} title={t('cbVmicStatusLabel')} className={`h-2.5 w-2.5 rounded-full ${STATUS_DOT[status]}`} />;
  const help = (
    <button key="help" type="button" aria-label={t('cbVmicHelpTitle')} onClick={() => setHelpOpen(true)} className="opacity-70 hover:opacity-100">
      <HelpIcon width={14} height={14} />
    </button>
  );
  return (
    <span {...noDragMarker} className="inline-flex items-center gap-1">
      {helpFirst ? [help, dot] : [dot, help]}
      <OverlayDialog open={helpOpen} onOpenChange={setHelpOpen} label={t('cbVmicHelpTitle')}
        className="w-[320px] rounded-2xl bg-neutral-900 p-5 text-sm text-white shadow-xl">
        <h2 className="mb-3 font-semibold">{t('cbVmicHelpTitle')}</h2>
        {([['not_installed', 'cbVmicHelpWhite'], ['idle', 'cbVmicHelpYellow'], ['active', 'cbVmicHelpGreen']] as const).map(([s, key]) => (
          <p key={s} className="mb-2 flex items-start gap-2">
            <span className={`mt-1 h-2.5 w-2.5 shrink-0 rounded-full ${STATUS_DOT[s]}`} />
            {t(key)}
          </p>
        ))}
        <button type="button" onClick={() => setHelpOpen(false)} className="mt-2 w-full rounded-md bg-white/15 py-1.5 hover:bg-white/25">
          {t('cbVmicHelpClose')}
        </button>
      </OverlayDialog>
    </span>
  );
}

/** Phones and tablets get no source switch. */
export function isDesktopClassDevice(): boolean {
  return typeof navigator === 'undefined' || !/Mobi|Android|iPhone|iPad|iPod|Tablet/i.test(navigator.userAgent);
}

export function MicGroup({ props, level, labelWidth }: { props: ControlBarProps; level: number; labelWidth?: number }) {
  const { t } = useLanguage();
  const { state, actions } = useSession();
  const { settings } = state;
  const muted = settings.isMicMuted;
  const voiceOn = effectiveMicVoice(settings.isPushToTalkEnabled, settings.enableTTS);
  const recording = state.isAudioRecording;
  const status = props.onToggleMicTts && props.virtualMicTrafficStatus
    ? <VirtualMicStatus status={props.virtualMicTrafficStatus} helpFirst={level >= 1} />
    : null;
  const sourceSwitch = !props.muteSwitches && props.onSelectRecMode && isDesktopClassDevice();
  const rec = settings.mode;
  return (
    <div data-group="mic" className={`flex items-center gap-1 ${level === 2 ? 'flex-wrap' : ''}`}>
      {level >= 1 && status}
      {props.muteSwitches && (
        <BarSwitch data-switch="mic-mute" label={t('cbMyMic')} labelWidth={labelWidth} iconOnly={level === 2} on={!muted}
          tooltip={muted ? t('cbMicMuted') : t('cbMicOn')} onPress={() => actions.updateSettings({ isMicMuted: !muted })}
          icon={<Slashed off={muted}><MicIcon /></Slashed>} />
      )}
      {props.onToggleMicTts && (
        <BarSwitch data-switch="mic-voice" label={t('cbTtsLabel')} on={voiceOn && !muted} disabled={muted}
          tooltip={muted ? t('cbMicTtsMuted') : voiceOn ? t('cbMicTtsOn') : t('cbMicTtsOff')}
          onPress={() => props.onToggleMicTts?.(!voiceOn)} iconOnly={level === 2}
          icon={<Slashed off={!voiceOn || muted}><VoiceIcon /></Slashed>} />
      )}
      {level === 0 && status}
      {sourceSwitch && (
        <span className="inline-flex items-center gap-1">
          <BarSwitch data-switch="source-mic" ariaLabel={t('cbMyMic')} on={rec === 'offline'} disabled={recording}
            tooltip={rec === 'offline' ? t('cbOfflineActive') : t('cbOfflineSwitch')}
            onPress={() => props.onSelectRecMode?.('offline')} icon={<MicIcon />} />
          {!props.muteSwitches && (
            <BarSwitch data-switch="source-computer" ariaLabel={t('cbSystemSound')} on={rec === 'online'} disabled={recording}
              tooltip={rec === 'online' ? t('cbOnlineActive') : t('cbOnlineSwitch')}
              onPress={() => props.onSelectRecMode?.('online')} icon={<MonitorIcon />} />
          )}
          <Separator />
        </span>
      )}
    </div>
  );
}

'use client';

import { useCallback, useRef, useState } from 'react';
import { cn } from '@/components/ui';
import { isLoggedIn } from '@/lib/auth/token-store';
import { useLanguage } from '@/lib/i18n';
import { controlBarMarker, interactiveMarker } from '@/lib/overlay/markers';
import { formatElapsed, useSession } from '@/lib/session';
import { startOverlayDrag } from '@/lib/window/overlay-drag';
import { legibleBacking } from '@/components/caption-view/legible-backing';
import { SettingsIcon } from '@/components/ui/bar-icons';
import { BarTooltip, BarTooltipProvider } from './BarTooltip';
import { useCompactionLevel } from './compaction';
import type { ControlBarProps } from './control-bar-props';
import { useInputReminder } from './input-reminder';
import { useLoneSeparatorsHidden } from './lone-separators';
import { MainGroup } from './MainGroup';
import { ReconnectBadge } from './ReconnectBadge';
import { RecordButton } from './RecordButton';
import { ComputerSoundGroup, MicGroup } from './SoundGroups';

// Faded by the overlay's window opacity down to a backing its light text still reads on.
const BAR_BACKING = legibleBacking('23 23 23', 0.75, 0.9);

/** `shared`: beside other groups on a row; `flow`: filling what the main group's controls leave of its row. */
function DocumentArea({ props, place }: { props: ControlBarProps; place: 'shared' | 'row' | 'flow' }) {
  const { t } = useLanguage();
  return (
    <div data-group="document" className={cn('flex min-w-0 items-center gap-1', place === 'flow' && 'flex-1')}>
      {props.documentControls && (
        <div className={cn('flex min-w-0 items-center gap-1', place === 'shared' && 'max-w-[320px]', place === 'flow' && 'flex-1')}>{props.documentControls}</div>
      )}
      {props.onSettingsClick && (
        <BarTooltip text={t('cbOverlaySettings')}>
          <button type="button" data-settings-button="" aria-label={t('cbOverlaySettings')} onClick={props.onSettingsClick}
            className="relative rounded-md px-1.5 py-1 hover:bg-white/10">
            <SettingsIcon />
            {props.settingsBadge && <span data-settings-badge="" className="absolute right-0.5 top-0.5 h-2 w-2 rounded-full bg-red-500" />}
          </button>
        </BarTooltip>
      )}
    </div>
  );
}

/** The strip of controls at the bottom of the overlay; it shows the session and its inputs, and calls back. */
export function ControlBar(props: ControlBarProps) {
  const barRef = useRef<HTMLDivElement>(null);
  const { state } = useSession();
  const inline = props.inline ?? false;
  const level = useCompactionLevel(barRef);
  useLoneSeparatorsHidden(barRef);
  const reconnectPhase = state.reconnectPhase;
  const reminder = useInputReminder(props.onAudioDeviceChange !== undefined, reconnectPhase !== 'idle');
  // At the last level nothing moves any more: the rows wrap, so no control ends outside the bar,
  // and the switches drop their labels, so that a low window keeps its height for the captions.
  const wrap = level === 2;
  const row = wrap ? 'flex flex-wrap items-center gap-x-2 gap-y-1' : 'flex flex-nowrap items-center gap-2';
  const [soundLabelWidth, setSoundLabelWidth] = useState<number | undefined>(undefined);
  const measureSoundLabel = useCallback((el: HTMLElement | null) => {
    if (el && el.offsetWidth > 0) setSoundLabelWidth(el.offsetWidth);
  }, []);

  const recording = state.isAudioRecording;
  const ready = state.isDataChannelReady;
  // No Start while the open document's stored segments are not in (a Stop stays possible).
  const recordDisabled = !ready || !isLoggedIn() || !(props.permissionsReady ?? true) || (!recording && state.documentLoad !== 'none');
  const onRecordPress = () => {
    if (recording) props.onStopRecording?.();
    else if (props.base) props.onStartRecording?.();
    else props.onCreateNewDoc?.();
  };

  const hasSound = props.muteSwitches || props.onToggleDesktopTts;
  const hasMic = props.muteSwitches || props.onToggleMicTts || props.onSelectRecMode;
  const hasDocument = props.documentControls || props.onSettingsClick;
  const main = <MainGroup props={props} reminder={reminder} flow={wrap} />;
  const documentArea = (place: 'shared' | 'row' | 'flow') => hasDocument && <DocumentArea props={props} place={place} />;

  return (
    <BarTooltipProvider>
      <div className={cn('relative', inline ? 'mx-2 mb-2' : 'mb-6 w-full')}>
        <ReconnectBadge phase={reconnectPhase} onRetry={props.onReconnectRetry} />
        <div ref={barRef} {...controlBarMarker} {...interactiveMarker} data-compaction={level} onMouseDown={startOverlayDrag}
          className={cn('flex select-none flex-col gap-2 overflow-hidden px-6 py-[10px] text-xs text-white',
            inline ? 'rounded-2xl' : 'rounded-b-2xl')}
          style={{ backgroundColor: BAR_BACKING }}>
          <div className="flex flex-nowrap items-center gap-3">
            <div className="flex shrink-0 items-center gap-2">
              <RecordButton recording={recording} ready={ready} disabled={recordDisabled} onPress={onRecordPress}
                fillRef={props.recButtonFillRef} desktopFillRef={props.recButtonDesktopFillRef} />
              <span data-elapsed="" className={cn('tabular-nums', recording ? 'text-white' : 'text-neutral-500')}>{formatElapsed(state.elapsedSeconds)}</span>
            </div>
            <div className="flex min-w-0 flex-1 flex-col gap-1">
              <div className={row}>
                {hasSound && (
                  <div className={cn(level >= 1 && 'ml-auto')}><ComputerSoundGroup props={props} labelRef={measureSoundLabel} wrap={wrap} /></div>
                )}
                {level === 0 && <div className="ml-auto">{documentArea('shared')}</div>}
              </div>
              <div className={row}>
                {hasMic && <div className={cn(level === 2 && 'ml-auto')}><MicGroup props={props} level={level} labelWidth={soundLabelWidth} /></div>}
                {level < 2 && <div className="ml-auto">{main}</div>}
              </div>
            </div>
          </div>
          {level === 1 && hasDocument && <div data-row="document" className="flex w-full flex-nowrap">{documentArea('row')}</div>}
          {level === 2 && (
            // The document area and the main group's controls share one wrapping flow: the title
            // field keeps room for a short title, and the controls fill its row before they start
            // one of their own, so that a narrow, low window keeps its height for the captions.
            <div className="flex w-full flex-wrap items-center gap-x-1 gap-y-2">
              {hasDocument && (
                <div data-row="document" className={cn('mr-2 flex min-w-0 flex-nowrap', props.documentControls && 'flex-[1_1_180px]')}>
                  {documentArea('flow')}
                </div>
              )}
              <div data-row="main" className="contents">{main}</div>
            </div>
          )}
        </div>
      </div>
    </BarTooltipProvider>
  );
}

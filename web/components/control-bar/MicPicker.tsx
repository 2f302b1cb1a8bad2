'use client';

import * as Popover from '@radix-ui/react-popover';
import * as Popper from '@radix-ui/react-popper';
import { Portal } from '@radix-ui/react-portal';
import { useEffect, useRef, useState } from 'react';
import { CheckIcon, cn } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { CONTROL_BAR_ATTR, interactiveMarker, noDragMarker } from '@/lib/overlay/markers';
import { CloseIcon, MicIcon, RefreshIcon } from '@/components/ui/bar-icons';
import type { AudioDevice } from './control-bar-props';
import type { InputReminder } from './input-reminder';
import { offeredDevices } from './mic-devices';
import { POPOVER_EDGE_PX, usePopoverBounds } from './popover-bounds';
import { ignoreError } from '@/lib/errors/ignore-error';

export interface MicPickerProps {
  audioDevices: readonly AudioDevice[];
  selectedAudioDeviceId?: string;
  onAudioDeviceChange: (deviceId: string) => void;
  onRefreshAudioDevices?: (quiet?: boolean) => unknown;
  isAudioDeviceLocked: boolean;
  isAudioDevicesLoading: boolean;
  micPermission?: string;
  /** The bar's input reminder, shown over this picker. */
  reminder?: InputReminder;
}

export const QUIET_REFRESH_MS = 2000;

/** Refresh failures are the list's business; the picker shows whatever it is given. */
function refresh(onRefresh: MicPickerProps['onRefreshAudioDevices'], quiet?: boolean): void {
  if (!onRefresh) return;
  try {
    void Promise.resolve(quiet ? onRefresh(true) : onRefresh()).catch((error) => ignoreError('the device list reports its own refresh failures', error, 'debug'));
  } catch (error) {
    ignoreError('the device list reports its own refresh failures', error, 'debug');
  }
}

/** Where the input reminder points: the picker's columns, but above the whole bar, so that the bubble covers none of its controls. */
function reminderAnchor(picker: HTMLElement | null): DOMRect {
  if (!picker) return new DOMRect();
  const box = picker.getBoundingClientRect();
  const bar = picker.closest(`[${CONTROL_BAR_ATTR}]`);
  return new DOMRect(box.left, Math.min(box.top, bar?.getBoundingClientRect().top ?? box.top), box.width, 0);
}

export function MicPicker(props: MicPickerProps) {
  const { t } = useLanguage();
  const { isAudioDeviceLocked: locked, isAudioDevicesLoading: loading, onRefreshAudioDevices } = props;
  const devices = offeredDevices(props.audioDevices);
  const selected = devices.find((d) => d.deviceId === props.selectedAudioDeviceId);
  const [open, setOpen] = useState(false);
  const reminder = props.reminder;
  const picker = useRef<HTMLSpanElement>(null);
  const [anchorRef, bounds] = usePopoverBounds();
  // The picker stands in for the virtual anchor: its moves and resizes place the bubble again,
  // with no placement on every frame.
  const [aboveBar] = useState(() => ({
    current: {
      getBoundingClientRect: () => reminderAnchor(picker.current),
      get contextElement() {
        return picker.current ?? undefined;
      },
    },
  }));

  useEffect(() => {
    if (!open) return;
    const timer = setInterval(() => refresh(onRefreshAudioDevices, true), QUIET_REFRESH_MS);
    return () => clearInterval(timer);
  }, [open, onRefreshAudioDevices]);

  const onOpenChange = (next: boolean) => {
    setOpen(next);
    if (!next) return;
    reminder?.close();
    refresh(onRefreshAudioDevices);
  };

  const title = locked ? t('cbDeviceLocked') : selected ? t('cbMyMicWithLabel', { label: selected.label }) : t('cbMyMicHint');
  const text = devices.length === 0
    ? loading ? t('cbDeviceLoading') : props.micPermission === 'granted' ? t('cbMyMic') : t('cbPermissionNeeded')
    : selected?.label || t('cbMyMic');

  return (
    <Popper.Root>
      <Popper.Anchor virtualRef={aboveBar} />
      <span ref={picker} className="relative inline-flex">
        <Popover.Root open={open} onOpenChange={onOpenChange}>
          <Popover.Trigger asChild>
            <button ref={anchorRef} type="button" data-mic-picker="" disabled={locked} title={title} aria-label={t('cbSelectMyMic')}
              className="inline-flex items-center gap-1 rounded-md px-1.5 py-1 hover:bg-white/10 disabled:cursor-not-allowed disabled:opacity-50">
              <MicIcon className="shrink-0" />
              <span className="truncate" style={{ maxWidth: 'min(110px, 16vw)' }}>{text}</span>
            </button>
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content {...interactiveMarker} {...noDragMarker} data-mic-popover="" side="top" align="end" sideOffset={8}
              collisionBoundary={bounds} collisionPadding={POPOVER_EDGE_PX}
              className="z-[60] flex max-h-[320px] w-[260px] flex-col overflow-auto rounded-lg border border-white/10 bg-neutral-900 p-1 text-xs text-white shadow-lg">
              <div className="px-2 py-1.5 font-semibold">{t('cbMyMic')}</div>
              {devices.length === 0 ? (
                <div className="px-2 py-1.5 text-neutral-400">{loading ? t('cbDeviceLoading') : t('cbNoMicPermission')}</div>
              ) : (
                <div role="listbox" aria-label={t('cbMyMic')}>
                  {devices.map((d) => (
                    <div key={d.deviceId} role="option" aria-selected={d.deviceId === selected?.deviceId} aria-disabled={locked}
                      onClick={() => !locked && props.onAudioDeviceChange(d.deviceId)}
                      className={cn('flex cursor-pointer items-center gap-2 rounded px-2 py-1.5 hover:bg-white/10', locked && 'cursor-not-allowed opacity-60')}>
                      <span className="w-4">{d.deviceId === selected?.deviceId && <CheckIcon />}</span>
                      <span className="truncate">{d.label || t('mcMicrophone')}</span>
                    </div>
                  ))}
                </div>
              )}
              <button type="button" title={t('cbRefreshMicList')} aria-label={t('cbRefreshMicList')} disabled={locked}
                onClick={() => !locked && refresh(onRefreshAudioDevices)}
                className="mt-1 flex items-center gap-2 rounded border-t border-white/10 px-2 py-1.5 hover:bg-white/10 disabled:opacity-50">
                <RefreshIcon /> {t('cbRefreshList')}
              </button>
            </Popover.Content>
          </Popover.Portal>
        </Popover.Root>
      </span>
      {/* In a layer of its own: the bar clips what overflows it, and the captions lie above it;
          pop-overs and dialogs lie above the bubble. It follows the bar as it compacts. A note,
          not a pop-over: it takes no focus and holds no Tab, and closes only by its button or by
          opening the picker. */}
      {reminder?.shown && (
        <Portal>
          <Popper.Content {...interactiveMarker} {...noDragMarker} role="note" data-input-reminder="" side="top" align="end" sideOffset={8}
            collisionBoundary={bounds} collisionPadding={4}
            className="z-[45] w-[240px] rounded-lg bg-neutral-900 p-3 text-xs text-white shadow-lg">
            <div className="flex items-start gap-2">
              <MicIcon className="mt-0.5 shrink-0" />
              <p className="flex-1">{t('cbInputReminderMsg')}</p>
              <button type="button" aria-label={t('cbVmicHelpClose')} onClick={reminder.close} className="shrink-0 opacity-70 hover:opacity-100">
                <CloseIcon />
              </button>
            </div>
            <label className="mt-2 flex items-center gap-1.5">
              <input type="checkbox" checked={reminder.dontShowAgain} onChange={(e) => reminder.setDontShowAgain(e.target.checked)} />
              {t('cbInputReminderDontShow')}
            </label>
          </Popper.Content>
        </Portal>
      )}
    </Popper.Root>
  );
}

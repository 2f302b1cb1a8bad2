'use client';

import { useEffect, useState, type ReactNode } from 'react';
import { useTheme } from 'next-themes';
import { FONT_SIZE, WINDOW_OPACITY, ZOOM_LEVEL } from '@/lib/overlay/display-preferences';
import { Slashed, VoiceIcon } from '@/components/ui/bar-icons';
import { webRtcServers } from '@/lib/config/app-config';
import { invokeCommand } from '@/lib/host/commands';
import { useLanguage } from '@/lib/i18n/LanguageProvider';
import { uiLanguages, type UiLanguage } from '@/lib/i18n/types';
import { VIRTUAL_MIC_PATTERN } from '@/lib/mic-selection/device-list';
import { useSession } from '@/lib/session';
import { updateBusy, updateStatusText } from '@/lib/settings/update-status';
import { checkAndInstallUpdate, type UpdateReport } from '@/lib/update/update-flow';
import type { DisplaySettings } from './display-settings-context';
import { InterpretationChoices } from './InterpretationChoices';
import type { OverlaySettingsPanelProps } from './overlay-settings-props';
import { ignoreError } from '@/lib/errors/ignore-error';

export const USER_GUIDE_URL = process.env.NEXT_PUBLIC_USER_GUIDE_URL || 'https://vemora.app/guide';
export const UI_LANGUAGE_NAMES: Record<UiLanguage, string> = { ko: '한국어', en: 'English', ja: '日本語', zh: '中文', vi: 'Tiếng Việt' };
const UI_LANGUAGE_ORDER: UiLanguage[] = ['ko', 'en', 'ja', 'zh', 'vi'];

const pill = (active: boolean) =>
  `whitespace-nowrap rounded-md border px-2.5 py-1 text-sm disabled:opacity-40 ${active ? 'border-primary bg-primary/10 font-semibold' : 'border-border'}`;

/** A setting's label and its controls; in a narrow panel the controls move below the label and wrap. */
function Row({ label, title, children }: { label: string; title?: string; children: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-x-3 gap-y-1" title={title}>
      <span className="text-sm">{label}</span>
      <div className="ml-auto flex min-w-0 max-w-full flex-wrap items-center justify-end gap-2">{children}</div>
    </div>
  );
}

const slider = 'w-32 min-w-0 shrink';

export function DisplayCategory({ display: d }: { display: DisplaySettings }) {
  const { t } = useLanguage();
  const { isFullscreenMode } = useSession().state.settings;
  const { theme, setTheme } = useTheme();
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  return (
    <div data-settings-display="" className="flex flex-col gap-3">
      <Row label={t('ovTheme')}>
        {(['light', 'dark', 'system'] as const).map((name) => (
          <button key={name} type="button" data-theme-option={name} className={pill(mounted && theme === name)} onClick={() => setTheme(name)}>
            {t(name === 'light' ? 'ovLight' : name === 'dark' ? 'ovDark' : 'ovSystem')}
          </button>
        ))}
      </Row>
      <Row label={t('ovCaptionAlign')}>
        {(['left', 'center', 'right'] as const).map((a) => (
          <button key={a} type="button" data-align-option={a} className={pill(d.align === a)} onClick={() => d.setAlign(a)}>
            {t(a === 'left' ? 'ovAlignLeft' : a === 'center' ? 'ovAlignCenter' : 'ovAlignRight')}
          </button>
        ))}
      </Row>
      {/* The docked captions fill the window: only the floating ones of fullscreen are placed by it. */}
      {!isFullscreenMode && <p data-align-note="" className="-mt-2 text-xs text-muted-foreground">{t('ovCaptionAlignTip')}</p>}
      {d.setOpacity && (
        <Row label={t('ovWindowOpacity')} title={t('ovWindowOpacityTip')}>
          <input type="range" data-opacity-slider="" className={slider} min={WINDOW_OPACITY.min} max={WINDOW_OPACITY.max} step={WINDOW_OPACITY.step}
            value={d.opacity} onChange={(e) => d.setOpacity?.(Number(e.target.value))} />
          <span className="w-10 shrink-0 text-right text-sm">{d.opacity}%</span>
        </Row>
      )}
      <Row label={t('ovFontSize')}>
        <button type="button" data-font-step="down" className={pill(false)} disabled={d.fontSize <= FONT_SIZE.min}
          onClick={() => d.setFontSize(Math.max(FONT_SIZE.min, d.fontSize - FONT_SIZE.step))}>−</button>
        <span data-font-size-value="" className="w-8 text-center text-sm">{d.fontSize}</span>
        <button type="button" data-font-step="up" className={pill(false)} disabled={d.fontSize >= FONT_SIZE.max}
          onClick={() => d.setFontSize(Math.min(FONT_SIZE.max, d.fontSize + FONT_SIZE.step))}>+</button>
      </Row>
      <Row label={t('ovZoom')}>
        <button type="button" data-zoom="down" className={pill(false)} disabled={d.zoomLevel <= ZOOM_LEVEL.min}
          onClick={() => d.setZoomLevel(Math.max(ZOOM_LEVEL.min, d.zoomLevel - ZOOM_LEVEL.step))}>−</button>
        <span data-zoom-value="" className="w-12 text-center text-sm">{d.zoomLevel}%</span>
        <button type="button" data-zoom="up" className={pill(false)} disabled={d.zoomLevel >= ZOOM_LEVEL.max}
          onClick={() => d.setZoomLevel(Math.min(ZOOM_LEVEL.max, d.zoomLevel + ZOOM_LEVEL.step))}>+</button>
      </Row>
    </div>
  );
}

function micButtonText(p: OverlaySettingsPanelProps, selectedId: string, listed: readonly { deviceId: string; label: string }[], t: ReturnType<typeof useLanguage>['t']): string {
  const selected = listed.find((d) => d.deviceId === selectedId);
  if (selected) return selected.label || t('ovUnnamedMic');
  if (listed.length > 0) return t('ovSelectMic');
  if (p.isAudioDevicesLoading) return t('ovDeviceLoading');
  return p.micPermission === 'granted' ? t('ovSelectMic') : t('ovMicPermissionNeeded');
}

export function AudioCategory(p: OverlaySettingsPanelProps & { desktopApp: boolean }) {
  const { t } = useLanguage();
  const { state, actions } = useSession();
  // The virtual microphone's driver stays as it is while a recording runs.
  const vmLocked = state.isAudioRecording;
  const [listOpen, setListOpen] = useState(false);
  const listed = p.audioDevices.filter((d) => d.deviceId.trim() !== '' && !VIRTUAL_MIC_PATTERN.test(d.label));
  const locked = p.isAudioDeviceLocked;
  const volume = p.ttsVolume;
  return (
    <div data-settings-audio="" className="flex flex-col gap-3">
      {volume !== undefined && p.onTtsVolumeChange && (
        <Row label={t('ovTtsVolume')}>
          <button type="button" data-tts-mute="" aria-label={t('ovTtsMute')} aria-pressed={volume === 0} className={pill(volume === 0)}
            onClick={() => p.onTtsVolumeChange?.(volume === 0 ? 75 : 0)}>
            <Slashed off={volume === 0}><VoiceIcon /></Slashed>
          </button>
          <input type="range" data-tts-volume="" className={slider} min={0} max={100} step={1} value={volume} onChange={(e) => p.onTtsVolumeChange?.(Number(e.target.value))} />
          <span data-tts-volume-value="" className="w-10 shrink-0 text-right text-sm">{volume}%</span>
        </Row>
      )}
      {/* Only on the beta update channel. */}
      {state.appChannel === 'beta' && (
        <Row label={t('ovDiarization')} title={t('ovDiarizationTip')}>
          <input type="checkbox" role="switch" data-diarization="" checked={state.settings.enableDiarization}
            onChange={(e) => actions.updateSettings({ enableDiarization: e.target.checked })} />
        </Row>
      )}
      <Row label={t('ovRealMic')} title={locked ? t('ovLockedDuringRecording') : t('ovRealMicTip')}>
        <div className="relative">
          <button type="button" data-mic-button="" className={pill(false)} disabled={locked} onClick={() => setListOpen((o) => !o)}>
            {micButtonText(p, state.selectedMicId, listed, t)}
          </button>
          {listOpen && !locked && (
            <ul data-mic-list="" className="absolute right-0 z-10 mt-1 max-h-48 min-w-48 overflow-auto rounded-md border border-border bg-background p-1 shadow">
              {listed.length === 0 ? (
                <li className="px-2 py-1 text-sm">{p.isAudioDevicesLoading ? t('ovDeviceLoading') : t('ovMicPermissionNeeded')}</li>
              ) : (
                listed.map((d) => (
                  <li key={d.deviceId}>
                    <button type="button" data-mic-option={d.deviceId} className="w-full px-2 py-1 text-left text-sm hover:bg-muted"
                      onClick={() => {
                        setListOpen(false);
                        p.onAudioDeviceChange(d.deviceId);
                      }}>
                      {d.deviceId === state.selectedMicId ? '✓ ' : ''}{d.label || t('ovUnnamedMic')}
                    </button>
                  </li>
                ))
              )}
            </ul>
          )}
        </div>
        <button type="button" data-mic-refresh="" aria-label={t('ovRefreshMics')} title={t('ovRefreshMics')} className={pill(false)} disabled={locked}
          onClick={() => void Promise.resolve().then(p.onRefreshAudioDevices).catch((error) => ignoreError('the device list reports its own refresh failures', error))}>↻</button>
      </Row>
      {p.desktopApp && (
        <Row label={t('ovVirtualMicOutput')} title={vmLocked ? t('ovLockedDuringRecording') : t('ovVirtualMicTip')}>
          <button type="button" data-vmic-reinstall="" title={t('ovReinstallDriver')} className={pill(false)} disabled={vmLocked}
            onClick={() => void p.onVirtualMicReinstall?.().catch((error) => ignoreError('the reinstall shows its own failure dialog', error))}>{t('ovReinstall')}</button>
          <button type="button" data-vmic-remove="" title={t('ovDeleteDriver')} className={pill(false)} disabled={vmLocked}
            onClick={() => void p.onVirtualMicUninstall?.().catch((error) => ignoreError('the removal shows its own failure dialog', error))}>{t('ovDelete')}</button>
          <span role="switch" aria-checked={p.virtualMicInstalled} aria-readonly="true" data-vmic-installed={p.virtualMicInstalled ? 'true' : 'false'}
            title={p.virtualMicInstalled ? t('ovVmInstalledTip') : t('ovVmNotInstalledTip')}
            className={`inline-block h-5 w-9 rounded-full ${p.virtualMicInstalled ? 'bg-primary' : 'bg-muted'}`} />
        </Row>
      )}
    </div>
  );
}

export function InterpretationCategory(p: OverlaySettingsPanelProps & { onMeetingChosen: () => void }) {
  const { t } = useLanguage();
  const { state, actions } = useSession();
  const { settings } = state;
  // No change of mode, gender or voice while a recording runs.
  const locked = state.isAudioRecording;
  return (
    <div data-settings-interpretation="" className="flex flex-col gap-3">
      {locked && <p className="text-xs text-muted-foreground">{t('ovLockedDuringRecording')}</p>}
      <InterpretationChoices
        meetingChosen={settings.isPushToTalkEnabled}
        virtualMicInstalled={p.virtualMicInstalled}
        onModeChange={(meeting) => {
          p.onMeetingModeChange(meeting);
          if (meeting) p.onMeetingChosen();
        }}
        speakerGender={settings.speakerGender}
        onSpeakerGenderChange={(speakerGender) => actions.updateSettings({ speakerGender })}
        interpreterVoice={settings.interpreterVoice}
        onInterpreterVoiceChange={(interpreterVoice) => actions.updateSettings({ interpreterVoice })}
        disabled={locked}
      />
    </div>
  );
}

export function PreferencesCategory() {
  const { t, language, setLanguage } = useLanguage();
  return (
    <div data-settings-preferences="" className="flex flex-col gap-3">
      <Row label={t('ovLanguage')}>
        <select data-ui-language="" className="rounded-md border border-border bg-background px-2 py-1 text-sm" value={language}
          onChange={(e) => {
            const next = e.target.value as UiLanguage;
            if ((uiLanguages as readonly string[]).includes(next)) setLanguage(next);
          }}>
          {UI_LANGUAGE_ORDER.map((code) => <option key={code} value={code}>{UI_LANGUAGE_NAMES[code]}</option>)}
        </select>
      </Row>
    </div>
  );
}

export function HelpCategory() {
  const { t } = useLanguage();
  return (
    <div data-settings-help="" className="flex flex-col gap-3">
      <h3 className="text-base font-semibold">{t('setNavUse')}</h3>
      <button type="button" data-user-guide="" className="rounded-lg border border-border p-3 text-left"
        onClick={() => void invokeCommand('open_external_url', { url: USER_GUIDE_URL }).catch((error) => ignoreError('the guide stays unopened and the button may be pressed again', error))}>
        <span className="block font-medium">{t('setGuideOpen')}</span>
        <span className="block text-xs text-muted-foreground">{t('setGuideDesc')}</span>
      </button>
    </div>
  );
}

export function AboutCategory(p: { hidden: boolean; version: string | null; update: UpdateReport | null; onUpdate: (r: UpdateReport) => void }) {
  const { t } = useLanguage();
  const { state, actions } = useSession();
  // The server stays as it is while a recording runs.
  const serverLocked = state.isAudioRecording;
  const runCheck = () => {
    void checkAndInstallUpdate(p.onUpdate).catch((error: unknown) => p.onUpdate({ kind: 'error', message: String(error) }));
  };
  return (
    <div data-settings-about="" className="flex flex-col gap-3">
      {p.hidden && (
        <div data-hidden-section="" className="flex flex-col gap-3 rounded-lg border border-dashed border-border p-3">
          <Row label={t('ovWebRtcServer')} title={serverLocked ? t('ovLockedDuringRecording') : undefined}>
            {webRtcServers.map((s) => (
              <button key={s.value} type="button" data-webrtc-server={s.label} className={pill(state.webRtcBase === s.value)}
                disabled={serverLocked} onClick={() => actions.setWebRtcBase(s.value)}>{s.label}</button>
            ))}
          </Row>
          <Row label={t('ovFullscreen')} title={t('ovFullscreenTip')}>
            <input type="checkbox" role="switch" data-fullscreen-switch="" checked={state.settings.isFullscreenMode}
              onChange={(e) => actions.updateSettings({ isFullscreenMode: e.target.checked })} />
          </Row>
        </div>
      )}
      <p data-app-version="" className="text-sm">
        {t('ovVersion')} {p.version ? `v${p.version}` : '—'}
        {p.update && <span data-update-status="">{` · ${updateStatusText(p.update, t)}`}</span>}
      </p>
      {p.version && (
        <button type="button" data-check-update="" className={pill(false)} disabled={updateBusy(p.update)} onClick={runCheck}>
          {t('ovCheckUpdate')}
        </button>
      )}
    </div>
  );
}

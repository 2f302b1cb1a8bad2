'use client';

import { useState } from 'react';
import { createPortal } from 'react-dom';
import { DialogFocus } from '@/components/ui/dialog-focus';
import { usePermissionGateContext } from '@/components/devices/DeviceFlows';
import { gateShown } from '@/lib/devices/permission-gate';
import { useVirtualMicDevice } from '@/lib/devices/use-device-flows';
import { useLanguage } from '@/lib/i18n/LanguageProvider';
import type { Interpretation } from '@/lib/interpretation/use-interpretation';
import { interactiveMarker } from '@/lib/overlay/markers';
import { useSession } from '@/lib/session';
import { markSpeakerSetupDone, speakerSetupDone } from '@/lib/settings/settings-view';
import { InterpretationChoices } from './InterpretationChoices';

/** Asks once, on the first start, for the three interpretation choices. */
export function InterpreterSetupDialog({ interpretation }: { interpretation: Interpretation }) {
  const { t } = useLanguage();
  const { state, actions } = useSession();
  const gate = usePermissionGateContext();
  const virtualMic = useVirtualMicDevice();
  const [open, setOpen] = useState(() => !speakerSetupDone());
  const gateActive = gate?.active === true;
  // While the permission gate shows (Back reopens it), the set-up waits: a dialog under another holds no focus.
  const visible = open && (!gateActive || (gate!.ready && !gateShown(gate!)));
  if (!visible || typeof document === 'undefined') return null;
  const installed = virtualMic.installed === true;
  const settings = state.settings;
  return createPortal(
    <div {...interactiveMarker} className="fixed inset-0 z-[70] flex items-center justify-center">
      <DialogFocus>
        <div role="dialog" aria-modal="true" aria-label={t('lcSpeakerSetupTitle')} data-interpreter-setup=""
          className="flex max-h-screen w-[340px] flex-col gap-3 overflow-y-auto rounded-2xl bg-background p-4 text-foreground shadow-xl">
          <h2 className="text-base font-semibold">{t('lcSpeakerSetupTitle')}</h2>
          <p className="text-sm text-muted-foreground">{t('lcSpeakerSetupDesc')}</p>
          <InterpretationChoices
            meetingChosen={settings.isPushToTalkEnabled && installed}
            virtualMicInstalled={installed}
            onModeChange={interpretation.onMeetingModeChange}
            speakerGender={settings.speakerGender}
            onSpeakerGenderChange={(speakerGender) => actions.updateSettings({ speakerGender })}
            interpreterVoice={settings.interpreterVoice}
            onInterpreterVoiceChange={(interpreterVoice) => actions.updateSettings({ interpreterVoice })}
          />
          <div className="flex justify-end gap-2">
            {gateActive && (
              <button type="button" data-setup-back="" className="rounded border border-border px-3 py-1 text-sm" onClick={() => gate!.reopen()}>
                {t('lcBack')}
              </button>
            )}
            <button type="button" data-setup-confirm="" className="rounded bg-primary px-3 py-1 text-sm text-primary-foreground"
              onClick={() => {
                markSpeakerSetupDone();
                setOpen(false);
              }}>
              {t('lcConfirm')}
            </button>
          </div>
        </div>
      </DialogFocus>
    </div>,
    document.body,
  );
}

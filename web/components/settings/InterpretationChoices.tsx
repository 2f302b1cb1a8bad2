'use client';

import { useLanguage } from '@/lib/i18n/LanguageProvider';
import { useVoicePreview, type InterpreterVoice } from './use-voice-preview';

export type SpeakerGender = 'male' | 'female' | 'unknown';

export interface InterpretationChoicesProps {
  /** The meeting card shows as chosen. */
  meetingChosen: boolean;
  virtualMicInstalled: boolean;
  onModeChange: (meeting: boolean) => void;
  speakerGender: SpeakerGender;
  onSpeakerGenderChange: (gender: SpeakerGender) => void;
  interpreterVoice: InterpreterVoice;
  onInterpreterVoiceChange: (voice: InterpreterVoice) => void;
  disabled?: boolean;
}

const GENDERS: SpeakerGender[] = ['male', 'female', 'unknown'];
const VOICES: InterpreterVoice[] = ['female', 'male'];

function choiceClass(active: boolean): string {
  return `rounded-md border px-3 py-2 text-left text-sm disabled:opacity-50 ${active ? 'border-primary bg-primary/10' : 'border-border'}`;
}

/** The three interpretation choices: mode, own gender and interpreter voice (with previews). */
export function InterpretationChoices(props: InterpretationChoicesProps) {
  const { t } = useLanguage();
  const preview = useVoicePreview();
  const { disabled = false } = props;
  return (
    <div className="flex flex-col gap-3">
      <fieldset className="flex flex-col gap-2" data-choice-group="mode">
        <legend className="text-sm font-semibold">{t('ovInterpMode')}</legend>
        <button type="button" role="radio" aria-checked={props.meetingChosen} data-mode-option="meeting"
          className={choiceClass(props.meetingChosen)} disabled={disabled || !props.virtualMicInstalled}
          onClick={() => !props.meetingChosen && props.onModeChange(true)}>
          <span className="block font-medium">{t('ovModeMeetingTitle')}</span>
          <span className="block text-xs text-muted-foreground">{props.virtualMicInstalled ? t('ovModeMeetingDesc') : t('ovMeetingNeedsVm')}</span>
        </button>
        <button type="button" role="radio" aria-checked={!props.meetingChosen} data-mode-option="record"
          className={choiceClass(!props.meetingChosen)} disabled={disabled}
          onClick={() => props.meetingChosen && props.onModeChange(false)}>
          <span className="block font-medium">{t('ovModeRecordTitle')}</span>
          <span className="block text-xs text-muted-foreground">{t('ovModeRecordDesc')}</span>
        </button>
      </fieldset>
      <fieldset className="flex flex-col gap-2" data-choice-group="gender">
        <legend className="text-sm font-semibold">{t('ovSpeakerGender')}</legend>
        <p className="text-xs text-muted-foreground">{t('ovSpeakerGenderTip')}</p>
        <div className="flex gap-2">
          {GENDERS.map((g) => (
            <button key={g} type="button" role="radio" aria-checked={props.speakerGender === g} data-gender-option={g}
              className={choiceClass(props.speakerGender === g)} disabled={disabled} onClick={() => props.onSpeakerGenderChange(g)}>
              {t(`ovGender_${g}`)}
            </button>
          ))}
        </div>
      </fieldset>
      <fieldset className="flex flex-col gap-2" data-choice-group="voice">
        <legend className="text-sm font-semibold">{t('ovInterpreterVoice')}</legend>
        <div className="flex gap-2">
          {VOICES.map((v) => (
            <div key={v} className="flex items-center gap-1">
              <button type="button" role="radio" aria-checked={props.interpreterVoice === v} data-voice-option={v}
                className={choiceClass(props.interpreterVoice === v)} disabled={disabled} onClick={() => props.onInterpreterVoiceChange(v)}>
                {t(`ovVoice_${v}`)}
              </button>
              <button type="button" data-voice-preview={v} aria-label={t('ovPreviewVoice')} title={t('ovPreviewVoice')}
                className="rounded-md border border-border px-2 py-2 text-xs" onClick={() => preview.toggle(v)}>
                {preview.playing === v ? '■' : '▶'}
              </button>
            </div>
          ))}
        </div>
      </fieldset>
    </div>
  );
}

'use client';

import { useState } from 'react';
import { BrowserPageHeader } from '@/components/browser-header/BrowserPageHeader';
import { CaptionList } from '@/components/caption-view/CaptionList';
import { FONT_SIZE_KEY, readDisplayPreferences } from '@/lib/overlay/display-preferences';
import { useCaptionSelection } from '@/components/caption-view/use-caption-selection';
import { useStoredPreference } from '@/components/caption-view/use-stored-preference';
import { SessionControlBar } from '@/components/control-bar/SessionControlBar';
import { AppliedMaterialsCount } from '@/components/materials/AppliedMaterialsCount';
import { RecordingAccount } from '@/components/recording-account/RecordingAccount';
import { ShareButton } from '@/components/share/ShareButton';
import { SummaryBody } from '@/components/summary/SummaryBody';
import { SummaryProvider, useSummary } from '@/components/summary/SummaryProvider';
import { SummaryTabBar } from '@/components/summary/SummaryTabBar';
import { Logo } from '@/components/ui';
import { useMicDevices } from '@/lib/mic-selection/use-mic-devices';
import { codeOfLanguage } from '@/lib/interpretation/languages';
import { useSession, useSessionStore } from '@/lib/session';
import type { TranscriptModel } from '@/lib/session-events/transcript-model';
import { useTranscriptVersion } from '@/lib/session-events/use-transcript-version';

interface BrowserSessionProps {
  model: TranscriptModel;
  onRecordRoute: boolean;
}

/** The session in an ordinary browser: page header, the live captions' and the summary's tabs, the control bar. */
export function BrowserSession(props: BrowserSessionProps) {
  return (
    <SummaryProvider>
      <BrowserSessionView {...props} />
    </SummaryProvider>
  );
}

function BrowserSessionView({ model, onRecordRoute }: BrowserSessionProps) {
  const { state, actions } = useSession();
  const store = useSessionStore();
  const version = useTranscriptVersion(model);
  const [initialFontSize] = useState(() => readDisplayPreferences().fontSize);
  const [fontSize, setFontSize] = useStoredPreference(FONT_SIZE_KEY, initialFontSize);
  const [selected, toggleSelected] = useCaptionSelection(model.transcriptionArray);
  const mics = useMicDevices({ selectedId: state.selectedMicId, select: actions.selectMic });
  const { inputLang, outputLang } = state.settings;
  const summary = useSummary();
  const generateSummary = () => void summary.controller.generate({ transcripts: model.transcriptionArray, outputLang });

  return (
    <div data-browser-session="" className="flex h-full flex-col">
      <RecordingAccount transcriptionArray={model.transcriptionArray} interpretationVersion={version} model={model}>
        {(doc) => (
          <BrowserPageHeader
            title={doc.title}
            onTitleChange={doc.setTitle}
            startTime={doc.startTime}
            fontSize={fontSize}
            onFontSizeChange={setFontSize}
            mics={mics.devices}
            selectedMicId={state.selectedMicId}
            onSelectMic={actions.selectMic}
            share={<ShareButton />}
            copy={{ transcripts: model.transcriptionArray, interpretations: model.interpretationArray, summary: summary.items }}
          />
        )}
      </RecordingAccount>
      <div className="flex items-center px-4 pt-2 md:hidden" data-narrow-credit="">
        <div className="flex flex-col text-[10px] text-neutral-500">
          Interpreted by
          <Logo height={24} style={{ width: 90, height: 24, objectFit: 'contain' }} />
        </div>
        <div className="ml-auto">
          <AppliedMaterialsCount />
        </div>
      </div>
      <SummaryTabBar onGenerate={generateSummary} />
      <section data-caption-tabs="" data-active-tab={state.activeTab} className="min-h-0 flex-1">
        {state.activeTab === 'realtime' && (
          <CaptionList
            transcriptionArray={model.transcriptionArray}
            interpretationArray={model.interpretationArray}
            interpretationVersion={version}
            textFontSize={fontSize}
            selectedIndex={selected}
            onItemClick={toggleSelected}
            inputLangCode={codeOfLanguage(inputLang)}
            outputLangCode={codeOfLanguage(outputLang)}
            documentLoad={state.documentLoad}
            onDocumentLoadRetry={() => store.set({ documentLoadRetries: state.documentLoadRetries + 1 })}
          />
        )}
        {state.activeTab === 'summary' && <SummaryBody fontSize={fontSize} onGenerate={generateSummary} />}
      </section>
      <SessionControlBar onRecordRoute={onRecordRoute} />
    </div>
  );
}

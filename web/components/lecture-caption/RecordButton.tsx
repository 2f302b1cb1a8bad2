'use client';

// A plain Start/Stop button for the engine until the control bar takes its place.
import { interactiveMarker, noDragMarker } from '@/lib/overlay/markers';
import { isRecordButtonDisabled, useSession } from '@/lib/session';

export function RecordButton({ onRecordRoute }: { onRecordRoute: boolean }) {
  const { state, actions } = useSession();
  const busy = isRecordButtonDisabled(state);
  const press = () => {
    if (state.isAudioRecording) void actions.onStopRecording();
    else if (onRecordRoute) void actions.onStartRecording();
    else void actions.onCreateNewDoc();
  };
  return (
    <button
      type="button"
      data-record-button=""
      {...interactiveMarker}
      {...noDragMarker}
      disabled={busy}
      aria-busy={busy}
      onClick={press}
      className="fixed bottom-4 left-4 rounded-full bg-neutral-900 px-4 py-2 text-sm text-white disabled:opacity-60"
    >
      {busy ? '…' : state.isAudioRecording ? 'Stop' : 'Start'}
    </button>
  );
}

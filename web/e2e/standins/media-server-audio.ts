// The audio of the media-server stand-in's peers: it measures the microphone audio each receives
// and sends an interpreter voice back on the TTS track the client pulls (a tone, or the received
// audio played back after a delay). With `speechEvents` it finds stretches of speech in what each
// session receives and sends a transcript and its interpretation at the end of each
// (local-speech-events.ts).
import wrtc from '@roamhq/wrtc';
import { speechEvents } from './local-speech-events';
import type { MediaServerState, Peer } from './media-server-state';
import { lastSecondOf } from './received-measure';
import { createSpeechDetector } from './speech-detector';

const { nonstandard } = wrtc;
const SAMPLE_RATE = 48000;
const FRAME = SAMPLE_RATE / 100;

/** Whether the audio a session receives comes back as its voice, when the voice is the echo. */
function echoes(state: MediaServerState, peer: Peer): boolean {
  const { voice } = state;
  return !(voice.kind === 'echo' && voice.microphoneOnly && peer.docNum?.endsWith('::desktop'));
}

/** The transcript events at the end of a stretch, on the subscribed channel when it is open. */
function sendSpeechEvents(state: MediaServerState, peer: Peer, durationMs: number) {
  const channel = peer.openChannels.has('subscribed') ? 'subscribed' : peer.openChannels.has('oai-events') ? 'oai-events' : null;
  if (!channel || (state.speechOfMicrophoneOnly && peer.docNum?.endsWith('::desktop'))) return;
  peer.stretches += 1;
  try {
    for (const text of speechEvents(peer.stretches, peer.firstContentIndex + peer.stretches - 1, durationMs, peer.outputLang)) peer.send(channel, text);
  } catch {
    // the channel closed meanwhile: the session is ending
  }
}

export function measure(state: MediaServerState, peer: Peer, track: MediaStreamTrack) {
  const { voice } = state;
  const sink = new nonstandard.RTCAudioSink(track);
  peer.sinks.push(sink);
  const detector = state.options.speechEvents ? createSpeechDetector(state.options.speechEvents) : null;
  sink.ondata = (data: { samples: Int16Array; sampleRate: number; channelCount?: number }) => {
    peer.received.frames += 1;
    lastSecondOf(peer).push(data.samples, data.sampleRate, data.channelCount ?? 1);
    let peak = 0;
    for (const s of data.samples) peak = Math.max(peak, Math.abs(s) / 32768);
    peer.received.peak = Math.max(peer.received.peak, peak);
    const stretch = detector && (data.channelCount ?? 1) === 1 ? detector.push(data.samples, data.sampleRate) : null;
    if (stretch) sendSpeechEvents(state, peer, stretch.durationMs);
    if (voice.kind === 'echo' && echoes(state, peer) && peer.voiceSource && data.sampleRate === SAMPLE_RATE && (data.channelCount ?? 1) === 1) {
      const samples = Int16Array.from(data.samples);
      const timer = setTimeout(() => {
        peer.timers.delete(timer);
        peer.voiceSource?.onData({ samples, sampleRate: SAMPLE_RATE });
      }, voice.delayMs);
      peer.timers.add(timer);
    }
  };
}

export function startVoice(state: MediaServerState, peer: Peer): MediaStreamTrack {
  const { voice } = state;
  const source = new nonstandard.RTCAudioSource();
  peer.voiceSource = source;
  if (voice.kind === 'tone') {
    const frequency = voice.frequency ?? 440;
    let phase = 0;
    const timer = setInterval(() => {
      const samples = new Int16Array(FRAME);
      for (let i = 0; i < FRAME; i++) samples[i] = Math.round(0.5 * 32767 * Math.sin(2 * Math.PI * frequency * (phase++ / SAMPLE_RATE)));
      source.onData({ samples, sampleRate: SAMPLE_RATE });
    }, 10);
    peer.timers.add(timer);
  }
  return source.createTrack();
}

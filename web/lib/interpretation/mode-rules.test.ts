import { describe, expect, it } from 'vitest';
import { acceptedModeChange, effectiveMicVoice, micVoiceChange, mustTurnModeOff } from './mode-rules';

describe('the mode switch', () => {
  it.each([
    ['on with the virtual microphone', true, { on: false, recording: false, vmic: true }, true],
    ['on without the virtual microphone is refused', true, { on: false, recording: false, vmic: false }, null],
    ['on while the virtual microphone is unknown is refused', true, { on: false, recording: false, vmic: undefined }, null],
    ['off needs no virtual microphone', false, { on: true, recording: false, vmic: false }, false],
    ['no change while recording', false, { on: true, recording: true, vmic: true }, null],
    ['the current value is ignored', true, { on: true, recording: false, vmic: true }, null],
  ])('%s', (_, requested, c, want) => {
    expect(acceptedModeChange(requested, { isPushToTalkEnabled: c.on, isRecording: c.recording, virtualMicInstalled: c.vmic })).toBe(want);
  });

  it.each([
    [true, true, false, true],
    [true, false, false, false],
    [true, true, undefined, false],
    [true, true, true, false],
    [false, true, false, false],
  ])('on %s, check finished %s, installed %s: turned off %s', (on, finished, installed, want) => {
    expect(mustTurnModeOff({ isPushToTalkEnabled: on, installCheckFinished: finished, virtualMicInstalled: installed })).toBe(want);
  });
});

describe('the microphone interpreter voice', () => {
  it('speaks only in Meeting Interpretation Mode', () => {
    expect([effectiveMicVoice(true, true), effectiveMicVoice(false, true), effectiveMicVoice(true, false)]).toEqual([true, false, false]);
  });
  it('turning it on in Meeting Record Mode is locked; turning it off never is', () => {
    expect(micVoiceChange(true, false)).toBe('locked');
    expect(micVoiceChange(false, false)).toEqual({ enableTTS: false });
    expect(micVoiceChange(true, true)).toEqual({ enableTTS: true });
  });
});

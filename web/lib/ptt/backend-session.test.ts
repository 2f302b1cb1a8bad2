import { describe, expect, it } from 'vitest';
import { backendSessionOf } from './backend-session';

describe('the backend session a call goes to', () => {
  const both = { mic: true, desktop: true };
  it.each([
    ['the microphone\'s while recording', 'recording', both, { mic: 'm', desktop: 'd' }, 'mic', 'm'],
    ['the computer sound\'s while recording', 'recording', both, { mic: 'm', desktop: 'd' }, 'desktop', 'd'],
    ['none for the microphone while only the computer sound\'s is known', 'recording', both, { mic: null, desktop: 'd' }, 'mic', null],
    ['none for the computer sound outside the desktop shell', 'recording', { mic: true, desktop: false }, { mic: 'm', desktop: 'd' }, 'desktop', null],
    ['none while the start still connects', 'starting', both, { mic: 'm', desktop: 'd' }, 'mic', null],
    ['none while stopping', 'stopping', both, { mic: 'm', desktop: 'd' }, 'mic', null],
  ] as const)('%s', (_, phase, startedSources, ids, source, want) => {
    expect(backendSessionOf({ phase, startedSources }, (s) => ids[s], source)).toBe(want);
  });
});

import { describe, expect, it } from 'vitest';
import { backendSessionOf } from './backend-session';

describe('the backend session a call goes to', () => {
  const both = { mic: true, desktop: true };
  it.each([
    ['the microphone\'s while recording', 'recording', both, ['m', 'd'], 'mic', 'm'],
    ['the computer sound\'s while recording', 'recording', both, ['m', 'd'], 'desktop', 'd'],
    ['none for the computer sound outside the desktop shell', 'recording', { mic: true, desktop: false }, ['m'], 'desktop', null],
    ['none while the start still connects', 'starting', both, ['d'], 'mic', null],
    ['none while stopping', 'stopping', both, ['m', 'd'], 'mic', null],
  ] as const)('%s', (_, phase, startedSources, ids, source, want) => {
    expect(backendSessionOf({ phase, startedSources }, ids, source)).toBe(want);
  });
});

import { describe, expect, it } from 'vitest';
import { browserSelection, hostMicList, selectionAfterRefresh } from './device-list';

const capture = (id: string, name: string, isDefault = false) => ({ id, name, device_type: 'capture' as const, is_default: isDefault });

describe('the host\'s microphone list', () => {
  it('keeps one entry per id, the default one, and leaves out speakers and the virtual microphone', () => {
    const list = hostMicList([
      capture('a', 'Headset'),
      { id: 's', name: 'Speakers', device_type: 'render', is_default: true },
      capture('a', 'Headset (default)', true),
      capture('a', 'Headset again'),
      capture('v', 'vemora   VIRTUAL mic'),
      capture('b', 'USB'),
    ]);
    expect(list).toEqual({ devices: [{ deviceId: 'a', label: 'Headset (default)' }, { deviceId: 'b', label: 'USB' }], defaultId: 'a' });
  });

  it('with only the virtual microphone the list and the selection are empty', () => {
    const { devices, defaultId } = hostMicList([capture('v', 'Vemora Virtual Mic', true)]);
    expect([devices, selectionAfterRefresh('v', devices, defaultId)]).toEqual([[], '']);
  });

  it.each([
    ['kept when listed', 'b', 'a', 'b'],
    ['else the default', 'gone', 'b', 'b'],
    ['else the first', 'gone', undefined, 'a'],
  ])('the selection is %s', (_, selected, defaultId, want) => {
    expect(selectionAfterRefresh(selected, [{ deviceId: 'a', label: 'A' }, { deviceId: 'b', label: 'B' }], defaultId)).toBe(want);
  });

  it.each<[string, string, string | null, string | null, string]>([
    ['kept when listed', 'b', 'a', 'a', 'b'],
    ['else the route\'s device', 'gone', 'b', 'a', 'b'],
    ['else the stored one', 'gone', 'gone', 'b', 'b'],
    ['else the first input', 'gone', null, 'gone', 'a'],
  ])('outside the desktop app the selection is %s', (_, selected, queryId, storedId, want) => {
    expect(browserSelection(selected, [{ deviceId: 'a', label: 'A' }, { deviceId: 'b', label: 'B' }], queryId, storedId)).toBe(want);
  });
});

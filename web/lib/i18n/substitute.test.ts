import { describe, expect, it } from 'vitest';
import { fillText } from './substitute';
import { uiTexts } from './ui-texts';

describe('fillText', () => {
  it.each([
    ['a plain value', { app: 'Zoom', device: 'USB Mic' }, 'Zoom is using “USB Mic”.'],
    ['a value with replacement patterns', { app: 'A$&B', device: "$1 $$ $` $'" }, "A$&B is using “$1 $$ $` $'”."],
    ['a value that looks like another placeholder', { app: '{device}', device: 'Mic' }, '{device} is using “Mic”.'],
    ['a number', { app: 3, device: 0 }, '3 is using “0”.'],
  ])('puts %s in as plain text', (_, values, expected) => {
    expect(fillText('{app} is using “{device}”.', values)).toBe(expected);
  });

  it('fills a real dictionary text and leaves texts without the placeholder alone', () => {
    expect(fillText(uiTexts.en.mcMicAccessError, { message: 'x $& y' })).toBe('Microphone access error: x $& y');
    expect(fillText(uiTexts.ko.lcCancel, { message: 'unused' })).toBe(uiTexts.ko.lcCancel);
  });
});

import { describe, expect, it, vi } from 'vitest';
import { ignoreError } from './ignore-error';

describe('ignoreError', () => {
  it.each(['info', 'debug'] as const)('logs the reason and the error at %s', (level) => {
    const log = vi.spyOn(console, level).mockImplementation(() => {});
    const error = new Error('window closed');
    ignoreError('the window is already gone', error, level === 'info' ? undefined : level);
    expect(log).toHaveBeenCalledWith('[ignored] the window is already gone:', error);
  });
});

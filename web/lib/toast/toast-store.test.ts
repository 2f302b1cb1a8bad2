import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dismiss, toast, useToast } from './toast-store';

afterEach(() => {
  act(() => dismiss());
  vi.useRealTimers();
});

describe('toast store', () => {
  it('keeps one toast: a second replaces the first at once', () => {
    const { result } = renderHook(() => useToast());
    act(() => {
      toast({ title: 'first' });
    });
    let second!: ReturnType<typeof toast>;
    act(() => {
      second = toast({ title: 'second' });
    });
    expect(result.current.toasts.map((t) => [t.id, t.title, t.open])).toEqual([[second.id, 'second', true]]);
  });

  it('closing marks the toast closed and removes it only after 1,000,000 ms', () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useToast());
    let shown!: ReturnType<typeof toast>;
    act(() => {
      shown = toast({ title: 'saved' });
    });
    act(() => result.current.toasts[0].onOpenChange(false));
    expect(result.current.toasts).toMatchObject([{ id: shown.id, open: false }]);
    act(() => vi.advanceTimersByTime(999_999));
    expect(result.current.toasts).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.toasts).toHaveLength(0);
  });

  it('updates the fields of a shown toast', () => {
    const { result } = renderHook(() => useToast());
    act(() => {
      toast({ title: 'uploading' }).update({ title: 'done', variant: 'destructive' });
    });
    expect(result.current.toasts[0]).toMatchObject({ title: 'done', variant: 'destructive', open: true });
  });
});

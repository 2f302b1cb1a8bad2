import { useCallback, useState } from 'react';
import { writePreference } from '@/lib/overlay/display-preferences';

/** A display preference held in memory and written back on every change. */
export function useStoredPreference<T extends string | number>(key: string, initial: T): [T, (value: T) => void] {
  const [value, setValue] = useState(initial);
  const set = useCallback((next: T) => {
    setValue(next);
    writePreference(key, next);
  }, [key]);
  return [value, set];
}

import { useCallback, useState } from 'react';

/** The selected caption (one index for both lists); clicking the selected one clears it. */
export function useCaptionSelection(): [number | null, (index: number) => void] {
  const [selected, setSelected] = useState<number | null>(null);
  const toggle = useCallback((index: number) => setSelected((current) => (current === index ? null : index)), []);
  return [selected, toggle];
}

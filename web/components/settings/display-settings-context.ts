'use client';

import { createContext, useContext } from 'react';
import type { CaptionAlign } from '@/lib/overlay/display-preferences';

/** The caption view's display preferences, for the settings panel inside its control bar. */
export interface DisplaySettings {
  fontSize: number;
  setFontSize: (size: number) => void;
  align: CaptionAlign;
  setAlign: (align: CaptionAlign) => void;
  opacity: number;
  /** Only outside fullscreen. */
  setOpacity?: (opacity: number) => void;
  zoomLevel: number;
  setZoomLevel: (level: number) => void;
}

export const DisplaySettingsContext = createContext<DisplaySettings | null>(null);

export function useDisplaySettings(): DisplaySettings | null {
  return useContext(DisplaySettingsContext);
}

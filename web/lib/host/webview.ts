import { invoke } from './bridge';
import type { PhysicalPosition, PhysicalSize } from './geometry';

function call<T>(operation: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`plugin:webview|${operation}`, args);
}

export const webview = {
  setZoom: (value: number) => call<null>('set_webview_zoom', { value }),
  position: () => call<PhysicalPosition>('webview_position'),
  size: () => call<PhysicalSize>('webview_size'),
  toggleDevtools: () => call<null>('internal_toggle_devtools'),
};

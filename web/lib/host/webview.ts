import type { PhysicalPosition, PhysicalSize } from './geometry';
import { invokeOperation } from './operations';

export const webview = {
  setZoom: (value: number) => invokeOperation('webview', 'set_webview_zoom', { value }) as Promise<null>,
  position: () => invokeOperation('webview', 'webview_position') as Promise<PhysicalPosition>,
  size: () => invokeOperation('webview', 'webview_size') as Promise<PhysicalSize>,
  toggleDevtools: () => invokeOperation('webview', 'internal_toggle_devtools') as Promise<null>,
};

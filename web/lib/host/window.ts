import { invoke } from './bridge';
import type { LogicalSize, Monitor, PhysicalPosition, PhysicalSize } from './geometry';

export type ResizeDirection =
  | 'East' | 'North' | 'NorthEast' | 'NorthWest'
  | 'South' | 'SouthEast' | 'SouthWest' | 'West';

export type WindowTheme = 'light' | 'dark';

/**
 * A window of the host. Without a label every operation addresses the calling window, so the
 * page never needs to know its own label.
 */
export class HostWindow {
  constructor(readonly label?: string) {}

  private call<T>(operation: string, args: Record<string, unknown> = {}): Promise<T> {
    const withLabel = this.label === undefined ? args : { label: this.label, ...args };
    return invoke<T>(`plugin:window|${operation}`, withLabel);
  }

  // Queries
  scaleFactor() { return this.call<number>('scale_factor'); }
  innerPosition() { return this.call<PhysicalPosition>('inner_position'); }
  outerPosition() { return this.call<PhysicalPosition>('outer_position'); }
  innerSize() { return this.call<PhysicalSize>('inner_size'); }
  outerSize() { return this.call<PhysicalSize>('outer_size'); }
  currentMonitor() { return this.call<Monitor | null>('current_monitor'); }
  primaryMonitor() { return this.call<Monitor | null>('primary_monitor'); }
  availableMonitors() { return this.call<Monitor[]>('available_monitors'); }
  monitorFromPoint(x: number, y: number) { return this.call<Monitor | null>('monitor_from_point', { x, y }); }
  cursorPosition() { return this.call<PhysicalPosition>('cursor_position'); }
  title() { return this.call<string>('title'); }
  theme() { return this.call<WindowTheme>('theme'); }
  isFullscreen() { return this.call<boolean>('is_fullscreen'); }
  isMinimized() { return this.call<boolean>('is_minimized'); }
  isMaximized() { return this.call<boolean>('is_maximized'); }
  isFocused() { return this.call<boolean>('is_focused'); }
  isDecorated() { return this.call<boolean>('is_decorated'); }
  isResizable() { return this.call<boolean>('is_resizable'); }
  isMaximizable() { return this.call<boolean>('is_maximizable'); }
  isMinimizable() { return this.call<boolean>('is_minimizable'); }
  isClosable() { return this.call<boolean>('is_closable'); }
  isVisible() { return this.call<boolean>('is_visible'); }
  isEnabled() { return this.call<boolean>('is_enabled'); }
  isAlwaysOnTop() { return this.call<boolean>('is_always_on_top'); }
  /** Not on this platform: the host answers an error. */
  activityName() { return this.call<string>('activity_name'); }
  /** Not on this platform: the host answers an error. */
  sceneIdentifier() { return this.call<string>('scene_identifier'); }

  // Changes
  center() { return this.call<null>('center'); }
  close() { return this.call<null>('close'); }
  destroy() { return this.call<null>('destroy'); }
  minimize() { return this.call<null>('minimize'); }
  toggleMaximize() { return this.call<null>('internal_toggle_maximize'); }
  setAlwaysOnTop(value: boolean) { return this.call<null>('set_always_on_top', { value }); }
  setDecorations(value: boolean) { return this.call<null>('set_decorations', { value }); }
  setIgnoreCursorEvents(value: boolean) { return this.call<null>('set_ignore_cursor_events', { value }); }
  setMaximizable(value: boolean) { return this.call<null>('set_maximizable', { value }); }
  setMinimizable(value: boolean) { return this.call<null>('set_minimizable', { value }); }
  setResizable(value: boolean) { return this.call<null>('set_resizable', { value }); }
  setMinSize(value: LogicalSize | null) { return this.call<null>('set_min_size', { value }); }
  setMaxSize(value: LogicalSize | null) { return this.call<null>('set_max_size', { value }); }
  setSize(value: LogicalSize) { return this.call<null>('set_size', { value }); }
  setPosition(value: PhysicalPosition) { return this.call<null>('set_position', { value }); }
  startDragging() { return this.call<null>('start_dragging'); }
  startResizeDragging(value: ResizeDirection) { return this.call<null>('start_resize_dragging', { value }); }
  /** Outside the allowed-command set: the host refuses it ("Command plugin:window|show not allowed by ACL"). */
  show() { return this.call<null>('show'); }
}

const callingWindow = new HostWindow();

/** The window whose page is running. */
export function currentWindow(): HostWindow {
  return callingWindow;
}

export function windowByLabel(label: string): HostWindow {
  return new HostWindow(label);
}

export function allWindows(): Promise<string[]> {
  return invoke<string[]>('plugin:window|get_all_windows', {});
}

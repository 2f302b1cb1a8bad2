import { invoke } from './bridge';
import type { OperationArgs } from './contract';
import type { LogicalSize, Monitor, PhysicalPosition, PhysicalSize } from './geometry';
import { invokeOperation, type ArgsParam } from './operations';

type WindowArgs = OperationArgs['window'];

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

  private call<O extends keyof WindowArgs & string>(operation: O, ...[args]: ArgsParam<WindowArgs[O]>): Promise<unknown> {
    const given = args ?? {};
    const withLabel = this.label === undefined ? given : { label: this.label, ...given };
    return invokeOperation('window', operation, ...([withLabel] as ArgsParam<WindowArgs[O]>));
  }

  // Queries
  scaleFactor() { return this.call('scale_factor') as Promise<number>; }
  innerPosition() { return this.call('inner_position') as Promise<PhysicalPosition>; }
  outerPosition() { return this.call('outer_position') as Promise<PhysicalPosition>; }
  innerSize() { return this.call('inner_size') as Promise<PhysicalSize>; }
  outerSize() { return this.call('outer_size') as Promise<PhysicalSize>; }
  currentMonitor() { return this.call('current_monitor') as Promise<Monitor | null>; }
  primaryMonitor() { return this.call('primary_monitor') as Promise<Monitor | null>; }
  availableMonitors() { return this.call('available_monitors') as Promise<Monitor[]>; }
  monitorFromPoint(x: number, y: number) { return this.call('monitor_from_point', { x, y }) as Promise<Monitor | null>; }
  cursorPosition() { return this.call('cursor_position') as Promise<PhysicalPosition>; }
  title() { return this.call('title') as Promise<string>; }
  theme() { return this.call('theme') as Promise<WindowTheme>; }
  isFullscreen() { return this.call('is_fullscreen') as Promise<boolean>; }
  isMinimized() { return this.call('is_minimized') as Promise<boolean>; }
  isMaximized() { return this.call('is_maximized') as Promise<boolean>; }
  isFocused() { return this.call('is_focused') as Promise<boolean>; }
  isDecorated() { return this.call('is_decorated') as Promise<boolean>; }
  isResizable() { return this.call('is_resizable') as Promise<boolean>; }
  isMaximizable() { return this.call('is_maximizable') as Promise<boolean>; }
  isMinimizable() { return this.call('is_minimizable') as Promise<boolean>; }
  isClosable() { return this.call('is_closable') as Promise<boolean>; }
  isVisible() { return this.call('is_visible') as Promise<boolean>; }
  isEnabled() { return this.call('is_enabled') as Promise<boolean>; }
  isAlwaysOnTop() { return this.call('is_always_on_top') as Promise<boolean>; }
  /** Not on this platform: the host answers an error. */
  activityName() { return this.call('activity_name') as Promise<string>; }
  /** Not on this platform: the host answers an error. */
  sceneIdentifier() { return this.call('scene_identifier') as Promise<string>; }

  // Changes
  center() { return this.call('center') as Promise<null>; }
  close() { return this.call('close') as Promise<null>; }
  destroy() { return this.call('destroy') as Promise<null>; }
  minimize() { return this.call('minimize') as Promise<null>; }
  toggleMaximize() { return this.call('internal_toggle_maximize') as Promise<null>; }
  setAlwaysOnTop(value: boolean) { return this.call('set_always_on_top', { value }) as Promise<null>; }
  setDecorations(value: boolean) { return this.call('set_decorations', { value }) as Promise<null>; }
  setIgnoreCursorEvents(value: boolean) { return this.call('set_ignore_cursor_events', { value }) as Promise<null>; }
  setMaximizable(value: boolean) { return this.call('set_maximizable', { value }) as Promise<null>; }
  setMinimizable(value: boolean) { return this.call('set_minimizable', { value }) as Promise<null>; }
  setResizable(value: boolean) { return this.call('set_resizable', { value }) as Promise<null>; }
  setMinSize(value: LogicalSize | null) { return this.call('set_min_size', { value }) as Promise<null>; }
  setMaxSize(value: LogicalSize | null) { return this.call('set_max_size', { value }) as Promise<null>; }
  setSize(value: LogicalSize) { return this.call('set_size', { value }) as Promise<null>; }
  setPosition(value: PhysicalPosition) { return this.call('set_position', { value }) as Promise<null>; }
  startDragging() { return this.call('start_dragging') as Promise<null>; }
  startResizeDragging(value: ResizeDirection) { return this.call('start_resize_dragging', { value }) as Promise<null>; }
  /** Outside the allowed-command set: the host refuses it ("Command plugin:window|show not allowed by ACL"). */
  show() { return invoke<null>('plugin:window|show', this.label === undefined ? {} : { label: this.label }); }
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
  return invokeOperation('window', 'get_all_windows') as Promise<string[]>;
}

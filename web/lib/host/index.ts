export {
  hostBridge,
  hostOs,
  inDesktopShell,
  invoke,
  type HostEvent,
  type InvokeArgs,
  type InvokeOptions,
  type Unlisten,
  type VemoraHost,
} from './bridge';
export * from './geometry';
export * from './events';
export * from './commands';
export { HostWindow, allWindows, currentWindow, windowByLabel, type ResizeDirection, type WindowTheme } from './window';
export { webview } from './webview';
export { hostApp } from './app';
export { exitApp, relaunch } from './process';
export { ask, message, type AskOptions, type MessageKind, type MessageOptions } from './dialog';
export * as globalShortcut from './global-shortcut';
export * from './native-audio';
export { checkUpdate, downloadAndInstallUpdate, type DownloadEvent, type HostUpdate } from './updater';

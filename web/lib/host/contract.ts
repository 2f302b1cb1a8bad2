// Generated from host/core/config/bridge_contract.json; do not edit. Rewrite it with
// `UPDATE_BRIDGE_CONTRACT=1 npx vitest run lib/host/contract.test.ts`.

export type NoArgs = Record<string, never>;

/** The arguments of each application command that takes JSON. */
export interface CommandArgs {
  get_cursor_position: NoArgs;
  set_window_geometry: { x: number; y: number; width: number; height: number };
  get_app_channel: NoArgs;
  begin_external_auth: { baseUrl: string };
  open_external_url: { url: string };
  list_audio_devices: NoArgs;
  start_audio_capture: { mode: string; deviceId?: string | null; source?: string | null };
  stop_audio_capture: { source?: string | null };
  wav_dump_start: { streamId: string; fileName: string; sampleRate: number };
  wav_dump_stop: { streamId: string };
  virtual_mic_start: NoArgs;
  virtual_mic_stop: NoArgs;
  virtual_mic_write: { samplesB64: string };
  virtual_mic_is_installed: NoArgs;
  virtual_mic_is_loaded: NoArgs;
  virtual_mic_install: NoArgs;
  virtual_mic_uninstall: NoArgs;
  virtual_mic_diagnose: NoArgs;
  virtual_mic_consumer_pos: NoArgs;
  virtual_mic_consumer_apps: NoArgs;
  active_microphone_consumers: NoArgs;
  virtual_display_is_installed: NoArgs;
  virtual_display_is_loaded: NoArgs;
  virtual_display_install: NoArgs;
  virtual_display_uninstall: NoArgs;
  virtual_display_plug_in: { connectorIndex: number; edid: number };
  virtual_display_plug_in_offscreen: { connectorIndex: number; edid: number };
  virtual_display_plug_out: { connectorIndex: number };
  virtual_display_move_offscreen: NoArgs;
  virtual_display_update_mode: { connectorIndex: number; width: number; height: number; hz: number };
  virtual_display_start_capture: NoArgs;
  virtual_display_stop_capture: NoArgs;
  virtual_display_get_frame: NoArgs;
  open_privacy_settings: { name: string };
}

/** The arguments of each host-service operation, by service and operation. */
export interface OperationArgs {
  'window': {
    get_all_windows: NoArgs;
    scale_factor: { label?: string | null };
    inner_position: { label?: string | null };
    outer_position: { label?: string | null };
    inner_size: { label?: string | null };
    outer_size: { label?: string | null };
    current_monitor: { label?: string | null };
    primary_monitor: { label?: string | null };
    available_monitors: { label?: string | null };
    monitor_from_point: { label?: string | null; x: number; y: number };
    cursor_position: { label?: string | null };
    title: { label?: string | null };
    theme: { label?: string | null };
    is_fullscreen: { label?: string | null };
    is_minimized: { label?: string | null };
    is_maximized: { label?: string | null };
    is_focused: { label?: string | null };
    is_decorated: { label?: string | null };
    is_resizable: { label?: string | null };
    is_maximizable: { label?: string | null };
    is_minimizable: { label?: string | null };
    is_closable: { label?: string | null };
    is_visible: { label?: string | null };
    is_enabled: { label?: string | null };
    is_always_on_top: { label?: string | null };
    activity_name: { label?: string | null };
    scene_identifier: { label?: string | null };
    center: { label?: string | null };
    close: { label?: string | null };
    destroy: { label?: string | null };
    minimize: { label?: string | null };
    internal_toggle_maximize: { label?: string | null };
    set_always_on_top: { label?: string | null; value: boolean };
    set_decorations: { label?: string | null; value: boolean };
    set_ignore_cursor_events: { label?: string | null; value: boolean };
    set_maximizable: { label?: string | null; value: boolean };
    set_minimizable: { label?: string | null; value: boolean };
    set_resizable: { label?: string | null; value: boolean };
    set_min_size: { label?: string | null; value?: { width: number; height: number } | null };
    set_max_size: { label?: string | null; value?: { width: number; height: number } | null };
    set_size: { label?: string | null; value: { width: number; height: number } };
    set_position: { label?: string | null; value: { x: number; y: number } };
    start_dragging: { label?: string | null };
    start_resize_dragging: { label?: string | null; value: string };
  };
  'webview': {
    get_all_webviews: NoArgs;
    webview_position: { label?: string | null };
    webview_size: { label?: string | null };
    set_webview_zoom: { label?: string | null; value: number };
    internal_toggle_devtools: { label?: string | null };
  };
  'event': {
    emit: { event: string; payload: unknown };
    emit_to: { target: string; event: string; payload: unknown };
    listen: { event: string; handler: number };
    unlisten: { event: string; eventId: number };
  };
  'app': {
    name: NoArgs;
    version: NoArgs;
    identifier: NoArgs;
    framework_version: NoArgs;
    bundle_type: NoArgs;
    supports_multiple_windows: NoArgs;
    register_listener: NoArgs;
    remove_listener: NoArgs;
  };
  'path': {
    resolve_directory: { directory: string; path?: string | null };
    resolve: { paths: string[] };
    join: { paths: string[] };
    normalize: { path: string };
    dirname: { path: string };
    extname: { path: string };
    basename: { path: string; ext?: string | null };
    is_absolute: { path: string };
  };
  'process': {
    exit: { code?: number | null };
    restart: NoArgs;
  };
  'dialog': {
    message: { message: string; title?: string | null; kind?: string | null; buttons?: string[] | null; okLabel?: string | null };
  };
  'global-shortcut': {
    is_registered: { shortcut: string };
    register: { shortcuts: string[]; handler: number };
    unregister: { shortcuts: string[] };
    unregister_all: NoArgs;
  };
  'updater': {
    check: NoArgs;
    download: { rid: number; onEvent?: string | null };
    install: { rid: number };
    download_and_install: { rid: number; onEvent?: string | null };
  };
  'protected-store': {
    read: { key: string };
    write: { key: string; value: string };
    remove: { key: string };
  };
  'profile': {
    writable: NoArgs;
  };
}

#include "core/config/allowed_command_set.h"

namespace vemora {

namespace {

struct ServiceOperations {
  const char* service;
  std::vector<const char*> operations;
};

// What the page of "main" may call, by service.
const std::vector<ServiceOperations>& admitted_operations() {
  static const std::vector<ServiceOperations> table = {
      {"window",
       {// queries
        "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "current_monitor", "primary_monitor", "available_monitors", "monitor_from_point", "cursor_position", "title",
        "theme", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top",
        "activity_name", "scene_identifier",
        // changes
        "center", "close", "destroy", "minimize", "internal_toggle_maximize", "set_always_on_top", "set_decorations",
        "set_ignore_cursor_events", "set_min_size", "set_max_size", "set_maximizable", "set_minimizable",
        "set_position", "set_resizable", "set_size", "start_dragging", "start_resize_dragging"}},
      {"menu",
       {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
        "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
        "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click", "set_icon_with_as_template"}},
      {"app",
       {"name", "version", "identifier", "framework_version", "bundle_type", "supports_multiple_windows",
        "register_listener", "remove_listener"}},
      {"path", {"resolve", "resolve_directory", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"webview",
       {"get_all_webviews", "webview_position", "webview_size", "set_webview_zoom", "internal_toggle_devtools"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"global-shortcut", {"is_registered", "register", "unregister", "unregister_all"}},
      {"updater", {"check", "download", "install", "download_and_install"}},
      {"process", {"exit", "restart"}},
      {"dialog", {"message"}},
      {"protected-store", {"read", "write", "remove"}},
      {"resources", {"close"}},
  };
  return table;
}

}  // namespace

bool window_pattern_matches(std::string_view pattern, std::string_view label) {
  // Glob with "*" only; iterative with one backtrack point.
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool AllowedCommandSet::admits(std::string_view window_label, std::string_view operation) const {
  for (const auto& capability : capabilities_) {
    bool window_matches = false;
    for (const auto& pattern : capability.window_patterns)
      window_matches = window_matches || window_pattern_matches(pattern, window_label);
    if (window_matches && capability.operations.count(operation) > 0) return true;
  }
  return false;
}

AllowedCommandSet make_allowed_command_set() {
  Capability main{"default", {"main"}, {}};
  for (const auto& group : admitted_operations())
    for (const char* op : group.operations) main.operations.insert(std::string("plugin:") + group.service + "|" + op);
  return AllowedCommandSet({std::move(main)});
}

}  // namespace vemora

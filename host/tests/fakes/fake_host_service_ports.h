/*
 * Turns calls on the host service ports into text lines that a test compares with what it expects.
 * The nested ports that record hold a reference to the enclosing object and append to its one
 * list, so the order of acts across different ports shows as well. Acts change no scripted state:
 * a resize leaves the reported size alone until the case edits it. Callbacks and responders are
 * called before the port method returns, after its line is recorded, so whatever they trigger
 * comes later in the list. A case sets the fields, passes on the result of `ports()`, and reads
 * `acts`.
 */
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/services/host_service_router.h"
#include "base/accelerator.h"

namespace vemora {

// Every port of the host services, scripted per case: the windows, screens and paths they
// report are fields to set; every act is one line of `acts` ("windows.resize main 800x600"),
// queries leave none.
struct FakeHostServicePorts {
  // Declared first so that it exists before the ports that write to it. Use the object in place:
  // the ports of a copy would still refer to the original and record there.
  std::vector<std::string> acts;

  struct Windows : WindowControl {
    FakeHostServicePorts& fake;
    // Keyed by label, so `labels` answers in sorted order, not in the order of insertion. `state`
    // throws std::out_of_range for a label that is not here, while the recording methods accept
    // any label.
    std::map<std::string, WindowState> windows;
    std::vector<ScreenInfo> all_screens;
    std::optional<ScreenInfo> primary;
    PixelPoint cursor;
    // The answer of both `start_move` and `start_resize`; the line is recorded either way.
    bool system_moves = true;
    explicit Windows(FakeHostServicePorts& f) : fake(f) {}

    std::vector<std::string> labels() override {
      std::vector<std::string> out;
      for (const auto& [label, state] : windows) out.push_back(label);
      return out;
    }
    std::vector<ScreenInfo> screens() override { return all_screens; }
    std::optional<ScreenInfo> primary_screen() override { return primary; }
    PixelPoint cursor_position() override { return cursor; }
    bool has_window(const std::string& label) override { return windows.count(label) > 0; }
    WindowState state(const std::string& label) override { return windows.at(label); }
    void set_hints(const std::string& label, const WindowHints& h) override {
      std::string on;
      // The table fixes the order of the words, and each brings its own leading space. Frameless
      // plus a close button on "main" gives "windows.set_hints main frameless close"; with no hint
      // set the line ends after the label.
      const std::pair<bool, const char*> names[] = {
          {h.frameless, " frameless"},       {h.stays_on_top, " on-top"},    {h.transparent_for_input, " click-through"},
          {h.customized, " customized"},     {h.system_menu, " menu"},       {h.minimize_button, " minimize"},
          {h.maximize_button, " maximize"}, {h.close_button, " close"}};
      for (const auto& [set, name] : names)
        if (set) on += name;
      fake.act("windows.set_hints " + label + on);
    }
    void set_resizable(const std::string& label, bool on) override {
      fake.act("windows.set_resizable " + label + " " + (on ? "true" : "false"));
    }
    void set_min_size(const std::string& label, std::optional<PixelSize> s) override {
      fake.act("windows.set_min_size " + label + " " + text(s));
    }
    void set_max_size(const std::string& label, std::optional<PixelSize> s) override {
      fake.act("windows.set_max_size " + label + " " + text(s));
    }
    // A plain size converts to the optional that `text` takes, so this never writes "none", unlike
    // the two limits above.
    void resize(const std::string& label, PixelSize s) override { fake.act("windows.resize " + label + " " + text(s)); }
    void move(const std::string& label, PixelPoint p) override {
      fake.act("windows.move " + label + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void close(const std::string& label) override { fake.act("windows.close " + label); }
    void destroy(const std::string& label) override { fake.act("windows.destroy " + label); }
    void minimize(const std::string& label) override { fake.act("windows.minimize " + label); }
    void set_maximized(const std::string& label, bool on) override {
      fake.act("windows.set_maximized " + label + " " + (on ? "true" : "false"));
    }
    bool start_move(const std::string& label) override {
      fake.act("windows.start_move " + label);
      return system_moves;
    }
    bool start_resize(const std::string& label, WindowEdges e) override {
      // The edges come in this fixed order, so a top left corner reads "windows.start_resize main
      // top left".
      fake.act("windows.start_resize " + label + (e.top ? " top" : "") + (e.bottom ? " bottom" : "") +
               (e.left ? " left" : "") + (e.right ? " right" : ""));
      return system_moves;
    }
    static std::string text(std::optional<PixelSize> s) {
      return s ? std::to_string(s->width) + "x" + std::to_string(s->height) : "none";
    }
  } windows{*this};

  // Keeps no list of its own: each scripted window counts as a webview with the same label. Size
  // and scale come from that window's state, so asking for an unknown label throws.
  struct Webviews : WebviewControl {
    FakeHostServicePorts& fake;
    explicit Webviews(FakeHostServicePorts& f) : fake(f) {}
    std::vector<std::string> labels() override { return fake.windows.labels(); }
    bool has_webview(const std::string& label) override { return fake.windows.has_window(label); }
    int width(const std::string& label) override { return fake.windows.state(label).content_size.width; }
    int height(const std::string& label) override { return fake.windows.state(label).content_size.height; }
    double scale(const std::string& label) override { return fake.windows.state(label).scale; }
    void set_zoom(const std::string& label, double factor) override {
      // The factor is written as JSON because std::to_string always prints six decimals, which
      // would make 1.5 into 1.500000.
      fake.act("webviews.set_zoom " + label + " " + Json(factor).dump());
    }
    void toggle_devtools(const std::string& label) override { fake.act("webviews.toggle_devtools " + label); }
  } webviews{*this};

  struct Events : PageEvents {
    FakeHostServicePorts& fake;
    explicit Events(FakeHostServicePorts& f) : fake(f) {}
    void broadcast(std::string_view event, const Json& payload) override {
      fake.act("events.broadcast " + std::string(event) + " " + payload.dump());
    }
    void send_to(const std::string& label, std::string_view event, const Json& payload) override {
      fake.act("events.send_to " + label + " " + std::string(event) + " " + payload.dump());
    }
    void hold_close(const std::string& label, bool hold) override {
      fake.act("events.hold_close " + label + " " + (hold ? "true" : "false"));
    }
    void watch_pointer(const std::string& label, bool watch) override {
      fake.act("events.watch_pointer " + label + " " + (watch ? "true" : "false"));
    }
  } events{*this};

  // Paths spelled out by the operation applied: clean(abs(a/b)).
  struct Paths : StandardPaths {
    // Only the home folder can be told apart; all other directories share one path, so a test
    // cannot see which of them was asked for.
    std::string location(BaseDirectory directory) override {
      return directory == BaseDirectory::Home ? "/home/u" : "/other";
    }
    std::string below(const std::string& base, const std::string& path) override { return base + "/" + path; }
    std::string clean(const std::string& path) override { return "clean(" + path + ")"; }
    std::string absolute(const std::string& path) override { return "abs(" + path + ")"; }
    // Looks at the first character only, so a path that already went through another operation,
    // such as "clean(/a)", does not count as absolute.
    bool is_absolute(const std::string& path) override { return path.starts_with("/"); }
    std::string parent(const std::string& path) override { return "parent(" + path + ")"; }
    // Without a slash, `rfind` gives npos, and adding 1 wraps it to 0, so the whole path is
    // returned. "/a/b.txt" gives "b.txt", and a path ending in a slash gives an empty name.
    std::string file_name(const std::string& path) override { return path.substr(path.rfind('/') + 1); }
    std::string suffix(const std::string& path) override { return "suffix(" + path + ")"; }
  } paths;

  struct Process : ProcessControl {
    FakeHostServicePorts& fake;
    explicit Process(FakeHostServicePorts& f) : fake(f) {}
    // Returns to the caller, unlike a real exit, so the code after the call still runs in a test.
    void exit(int code) override { fake.act("process.exit " + std::to_string(code)); }
    void restart() override { fake.act("process.restart"); }
  } process{*this};

  // Answers every box with the button `choose`.
  struct Dialogs : MessageDialogs {
    FakeHostServicePorts& fake;
    std::size_t choose = 0;
    explicit Dialogs(FakeHostServicePorts& f) : fake(f) {}
    void show(const std::string& owner, const MessageDialog& d, std::function<void(std::size_t)> chosen) override {
      // Indexed by the numeric value of the dialog's kind, so the order must match the enum, and a
      // new kind needs an entry here before a case shows it.
      const char* kinds[] = {"info", "warning", "error"};
      std::string line = "dialogs.show " + owner + " [" + d.title + "] " + d.message + " " +
                         kinds[static_cast<int>(d.kind)];
      // A box "Quit" with the message "Sure?" of the warning kind and two buttons, owned by
      // "main", gives "dialogs.show main [Quit] Sure? warning <Yes> <No>".
      for (const auto& b : d.buttons) line += " <" + b + ">";
      fake.act(line);
      // The index is not compared with the number of buttons; the case must keep `choose` in range
      // for the box it expects.
      chosen(choose);
    }
  } dialogs{*this};

  struct Keys : KeyGrabber {
    FakeHostServicePorts& fake;
    explicit Keys(FakeHostServicePorts& f) : fake(f) {}
    // No grab is ever refused, not even a second one for the same keys. `ungrab` writes the keys
    // through the same function, so the two lines can be matched by their text.
    std::optional<std::string> grab(const Accelerator& a) override {
      fake.act("keys.grab " + canonical_text(a));
      return std::nullopt;
    }
    void ungrab(const Accelerator& a) override { fake.act("keys.ungrab " + canonical_text(a)); }
  } keys{*this};

  // Every job is answered with null at once and reports no progress. The `rid` is only written
  // down, so a download or install works without an earlier check.
  struct Updates : UpdateJobs {
    FakeHostServicePorts& fake;
    explicit Updates(FakeHostServicePorts& f) : fake(f) {}
    void check(Responder respond) override {
      fake.act("updates.check");
      respond(Reply::null());
    }
    void download(std::uint32_t rid, ProgressTarget p, Responder respond) override {
      fake.act("updates.download " + std::to_string(rid) + " " + target(p));
      respond(Reply::null());
    }
    void install(std::uint32_t rid, Responder respond) override {
      fake.act("updates.install " + std::to_string(rid));
      respond(Reply::null());
    }
    void download_and_install(std::uint32_t rid, ProgressTarget p, Responder respond) override {
      fake.act("updates.download_and_install " + std::to_string(rid) + " " + target(p));
      respond(Reply::null());
    }
    // An empty event gives "-" even when a window label is set; otherwise label and event are
    // joined, as in "main:progress".
    static std::string target(const ProgressTarget& p) { return p.event.empty() ? "-" : p.window_label + ":" + p.event; }
  } updates{*this};

  // Stores nothing: `read` answers the same fixed text for every key, also after a `write` or
  // `remove`. Tests see what was written through the recorded line, which includes the value.
  struct Store : ProtectedStore {
    FakeHostServicePorts& fake;
    explicit Store(FakeHostServicePorts& f) : fake(f) {}
    void read(const std::string& key, Responder respond) override {
      fake.act("store.read " + key);
      respond(Reply::json("secret"));
    }
    void write(const std::string& key, const std::string& value, Responder respond) override {
      fake.act("store.write " + key + " " + value);
      respond(Reply::null());
    }
    void remove(const std::string& key, Responder respond) override {
      fake.act("store.remove " + key);
      respond(Reply::null());
    }
  } store{*this};

  // A profile folder with `room` bytes free, on disk.
  struct Profile : ProfileFolder, LogSink {
    FakeHostServicePorts& fake;
    // 1073741824 bytes unless a case sets less. `takes` does not use it up, so repeated questions
    // are each measured against the full amount.
    std::uint64_t room = 1u << 30;
    explicit Profile(FakeHostServicePorts& f) : fake(f) {}
    bool takes(std::uint64_t bytes) override {
      fake.act("profile.takes " + std::to_string(bytes));
      // An exact fit is accepted: with `room` at 100, 100 bytes fit and 101 do not.
      return bytes <= room;
    }
    std::uint64_t storage_log_bytes() override { return 0; }
    std::optional<std::string> copy_to_memory() override { return std::nullopt; }
    void line(std::string_view) override {}
  } profile_folder{*this};
  // The one object serves as both folder and log sink. Members are built in the order of
  // declaration, so this must stay below `profile_folder`.
  ProfilePlacement profile{profile_folder, profile_folder};

  HostServicePorts ports() {
    // Matched to the fields of `HostServicePorts` by position. Keep this object alive as long as
    // the result is in use, since the ports behind it are members here.
    return {windows, webviews, events, paths, process, dialogs, keys, updates, store, profile};
  }

  void act(std::string line) { acts.push_back(std::move(line)); }
};

}  // namespace vemora

// Stands in for a desktop's settings daemon: owns the XSETTINGS selection of screen 0 and
// publishes one setting, Xft/DPI, the monitors' resolution that Qt turns into their scale.
// usage: vemora-test-xsettings DPI; each line on stdin is a new DPI. Prints "ready" once owned.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

template <typename T>
void append(std::vector<std::uint8_t>& out, T value) {
  auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

// The settings property: byte order, serial, one integer setting (DPI in 1/1024 units).
void publish(xcb_connection_t* c, xcb_window_t owner, xcb_atom_t property, std::uint32_t serial, int dpi) {
  std::vector<std::uint8_t> data = {0 /* least significant byte first */, 0, 0, 0};
  append(data, serial);
  append<std::uint32_t>(data, 1);
  const std::string name = "Xft/DPI";
  data.push_back(0);  // an integer
  data.push_back(0);
  append(data, static_cast<std::uint16_t>(name.size()));
  data.insert(data.end(), name.begin(), name.end());
  data.resize((data.size() + 3) / 4 * 4, 0);
  append(data, serial);
  append<std::int32_t>(data, dpi * 1024);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, owner, property, property, 8,
                      static_cast<std::uint32_t>(data.size()), data.data());
  xcb_flush(c);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vemora-test-xsettings DPI\n";
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::cerr << "no X display\n";
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t owner = xcb_generate_id(c);
  xcb_create_window(c, 0, owner, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0, 0, nullptr);
  xcb_atom_t property = intern(c, "_XSETTINGS_SETTINGS");
  xcb_atom_t selection = intern(c, "_XSETTINGS_S0");
  std::uint32_t serial = 0;
  publish(c, owner, property, serial, std::atoi(argv[1]));
  xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);

  // Clients that started first learn of the new owner from this announcement.
  xcb_client_message_event_t announce{};
  announce.response_type = XCB_CLIENT_MESSAGE;
  announce.format = 32;
  announce.window = screen->root;
  announce.type = intern(c, "MANAGER");
  announce.data.data32[0] = XCB_CURRENT_TIME;
  announce.data.data32[1] = selection;
  announce.data.data32[2] = owner;
  xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announce));
  xcb_flush(c);
  std::cout << "ready" << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) publish(c, owner, property, ++serial, std::atoi(line.c_str()));
  xcb_disconnect(c);
  return 0;
}

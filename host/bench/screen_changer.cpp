// Keeps a monitor's whole screen changing at 60 Hz for the capture bench: a colourful picture
// twice the screen's width is copied onto the root window at a new offset each frame (the X
// server does the work, so the changer costs the bench next to nothing). Runs until killed.
//   vemora-screen-changer   (DISPLAY and XAUTHORITY name the monitor)
#include <xcb/xcb.h>

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <thread>
#include <vector>

int main() {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "cannot connect\n");
    return 1;
  }
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&roots);
  xcb_screen_t* screen = roots.data;
  const std::uint16_t w = screen->width_in_pixels, h = screen->height_in_pixels;
  const std::uint16_t pw = static_cast<std::uint16_t>(w * 2);
  xcb_pixmap_t picture = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, picture, screen->root, pw, h);
  xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, screen->root, 0, nullptr);
  // Gradients, a checkerboard of fine detail and some noise: a desktop's mix of flat and busy.
  std::uint32_t seed = 12345;
  const std::uint16_t band = 16;  // rows per request, within the request size limit
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(pw) * band);
  for (std::uint16_t y0 = 0; y0 < h; y0 += band) {
    std::uint16_t n = static_cast<std::uint16_t>(std::min<int>(band, h - y0));
    for (std::uint16_t dy = 0; dy < n; ++dy)
      for (std::uint16_t x = 0; x < pw; ++x) {
        std::uint32_t y = y0 + dy;
        seed = seed * 1664525u + 1013904223u;
        std::uint32_t r = (x * 255u) / pw, g = (y * 255u) / h, b = ((x / 24 + y / 24) % 2) ? 220 : 40;
        if ((x / 160 + y / 120) % 3 == 0) r = g = b = (seed >> 24);
        rows[static_cast<std::size_t>(dy) * pw + x] = (r << 16) | (g << 8) | b;
      }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, picture, gc, pw, n, 0, static_cast<std::int16_t>(y0), 0,
                  screen->root_depth, static_cast<std::uint32_t>(n) * pw * 4,
                  reinterpret_cast<const std::uint8_t*>(rows.data()));
  }
  auto next = std::chrono::steady_clock::now();
  for (std::uint32_t frame = 0;; ++frame) {
    std::int16_t offset = static_cast<std::int16_t>((frame * 7) % w);
    xcb_copy_area(c, picture, screen->root, gc, offset, 0, 0, 0, w, h);
    xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!sync) return 0;  // the server went away
    std::free(sync);
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
}

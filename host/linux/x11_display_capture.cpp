/*
 * Captures the root window of a monitor's own X server behind a desktop duplication interface. A
 * lookup by display name gives an output; its duplicate call connects with the monitor's cookie
 * and yields a duplication, whose acquire_next_frame waits for a DAMAGE event and whose map_frame
 * then copies the picture into a staging. When the server goes away, acquire_next_frame reports
 * access_lost, and calling duplicate again on the same output finds the connector's new display.
 * Waits for replies have a deadline, so a silent server does not hold the thread for good.
 */
#include "linux/x11_display_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/display/monitor_list.h"
#include "core/display/x_authority.h"
#include "linux/interrupted_calls.h"
#include "linux/stand_in_display_devices.h"

namespace vemora {

namespace {

using Clock = std::chrono::steady_clock;

// Failures carry Windows HRESULT and DXGI codes; the errno or X detail is only in the text beside
// them.
constexpr std::uint32_t k_e_fail = 0x80004005;
constexpr std::uint32_t k_e_outofmemory = 0x8007000E;
constexpr std::uint32_t k_dxgi_error_not_found = 0x887A0002;
constexpr std::uint32_t k_dxgi_error_unsupported = 0x887A0004;
constexpr std::uint32_t k_dxgi_error_wait_timeout = 0x887A0027;
// A reply of a server that went quiet is not waited for without end: the stop joins this thread.
constexpr auto k_reply_timeout = std::chrono::seconds(5);
// A monitor that changes its mode comes back on a new server within this time.
constexpr auto k_return_timeout = std::chrono::seconds(15);
// Both the pause between attempts to reconnect and the longest time a pending greeting goes
// without a look at cancelled().
constexpr auto k_return_poll = std::chrono::milliseconds(50);

SystemError errno_error(const char* what, int error) {
  return {k_e_fail, std::string(what) + ": " + std::strerror(error)};
}

// Time left as a poll timeout. Part milliseconds are cut off, so 0.9 ms counts as 0 and ends the
// wait; the cap keeps a far deadline within int and never lets it turn negative, which poll takes
// as forever.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

std::string read_small_file(const std::string& path) {
  // A symbolic link is refused, and O_NONBLOCK keeps the open from hanging on a FIFO before the
  // check below can reject it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat st {};
  // Only a regular file of at most 4096 bytes is read; anything else gives an empty text, the same
  // as a file that cannot be opened.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 4096) {
    char buf[4096];
    for (;;) {
      ssize_t n = retry_interrupted([&] { return read(fd, buf, sizeof buf); });
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return text;
}

// Waits for the reply or error of a request until the deadline; false when none came.
template <typename Reply>
bool bounded_reply(xcb_connection_t* c, unsigned int sequence, Reply*& reply, xcb_generic_error_t*& error,
                   Clock::time_point deadline) {
  // Requests may still sit in xcb's output buffer; without the flush the server might never see
  // the one waited for here.
  xcb_flush(c);
  for (;;) {
    void* r = nullptr;
    // Also true when the answer is an X error, which leaves the reply null. Callers must therefore
    // check the reply as well as the result.
    if (xcb_poll_for_reply(c, sequence, &r, &error)) {
      reply = static_cast<Reply*>(r);
      return true;
    }
    if (xcb_connection_has_error(c)) return false;
    int left = ms_left(deadline);
    if (left == 0) return false;
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    // The result is not needed: after data, a timeout or a signal the loop asks xcb again and
    // works out the time left anew.
    poll(&p, 1, left);
  }
}

// The reply, or null when the server answered an error or nothing in time.
template <typename Reply>
Reply* bounded_reply(xcb_connection_t* c, unsigned int sequence) {
  Reply* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  bool answered = bounded_reply(c, sequence, reply, error, Clock::now() + k_reply_timeout);
  // The error's content is dropped here; callers of this form see a refusal and a timeout alike as
  // null.
  std::free(error);
  if (!answered) {
    std::free(reply);
    return nullptr;
  }
  return reply;
}

// A connected local socket of display ":N", by the deadline; -1 when there is none.
int connect_display_socket(const std::string& display, Clock::time_point deadline) {
  // The search starts behind the colon: ":2.0" has its dot at 2, so one character is taken and the
  // path ends in "X2". Without a dot the rest of the name is the number.
  std::size_t end = display.find('.', 1);
  const std::string number = display.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  const std::string path = "/tmp/.X11-unix/X" + number;
  // The abstract name is tried first, then the socket file.
  for (bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // An abstract name starts with a zero byte and is measured by this length alone, so no
    // terminator may be counted; a file path counts its terminator. For "X2" both come to 20
    // bytes, 2 for the family and 18 for the path.
    socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), size);
    if (result != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
      if (poll(&p, 1, ms_left(deadline)) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
        result = 0;
    }
    if (result == 0) return fd;
    close(fd);
  }
  return -1;
}

// xcb waits for the server's greeting without end; a server that stays silent (stopped, hung)
// would hold this thread. So the greeting is awaited on a helper thread, and a silent server, or
// a capture that is stopped meanwhile, has the socket shut down under it.
xcb_connection_t* connect_bounded(const std::string& display, xcb_auth_info_t* auth, bool& silent,
                                  const std::function<bool()>& cancelled) {
  silent = false;
  const auto deadline = Clock::now() + k_reply_timeout;
  int fd = connect_display_socket(display, deadline);
  if (fd < 0) return nullptr;
  // xcb closes `fd` when it fails; this second descriptor of the socket stays ours to shut down.
  int watch = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (watch < 0) {
    close(fd);
    return nullptr;
  }
  std::mutex mutex;
  std::condition_variable done;
  xcb_connection_t* connection = nullptr;
  bool finished = false;
  // The thread uses fd, auth and the locals above by reference, so this function must not return
  // before the join.
  std::thread greeting([&] {
    xcb_connection_t* c = xcb_connect_to_fd(fd, auth);  // owns fd from here on
    std::lock_guard lock(mutex);
    connection = c;
    finished = true;
    done.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    // Waits in slices of at most 50 ms, because nothing signals the condition variable when the
    // capture is cancelled.
    while (!done.wait_until(lock, std::min(deadline, Clock::now() + k_return_poll), [&] { return finished; })) {
      if (cancelled() || Clock::now() >= deadline) {
        // Set only when time ran out, so the caller can tell a hung server from a capture being
        // stopped.
        silent = !cancelled();
        // Shutdown acts on the socket behind both descriptors, so xcb's blocked read ends and the
        // join below can finish. Closing watch alone would not wake it.
        shutdown(watch, SHUT_RDWR);
        break;
      }
    }
  }
  greeting.join();
  close(watch);
  // May be a connection in an error state, or null; the caller checks for both and has to
  // disconnect it.
  return connection;
}

// The staging copy: shared memory the X server writes the picture into.
class X11Staging : public CaptureStaging {
 public:
  static Outcome<std::unique_ptr<CaptureStaging>, SystemError> make(std::uint32_t width, std::uint32_t height) {
    using Result = Outcome<std::unique_ptr<CaptureStaging>, SystemError>;
    // Four bytes a pixel: 1920 by 1080 needs 8294400. A zero side counts as 1, because mmap
    // refuses a length of 0.
    std::size_t size = static_cast<std::size_t>(std::max<std::uint32_t>(width, 1)) * std::max<std::uint32_t>(height, 1) * 4;
    int fd = memfd_create("vemora-display-capture", MFD_CLOEXEC);
    if (fd < 0) return Result::failure(errno_error("memfd_create", errno));
    // A new memfd is empty; it must have its full size before the mapping is touched.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      int error = errno;
      close(fd);
      return Result::failure({k_e_outofmemory, std::string("ftruncate: ") + std::strerror(error)});
    }
    // MAP_SHARED lets this process see what the X server writes through its own mapping of the
    // same descriptor.
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
      int error = errno;
      close(fd);
      return Result::failure({k_e_outofmemory, std::string("mmap: ") + std::strerror(error)});
    }
    return Result(std::unique_ptr<CaptureStaging>(new X11Staging(fd, static_cast<std::uint8_t*>(data), size, width, height)));
  }
  ~X11Staging() override {
    munmap(data_, size_);
    close(fd_);
  }

  int fd() const { return fd_; }
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // What the last copy filled.
  MappedSurface filled;

 private:
  X11Staging(int fd, std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t height)
      : fd_(fd), data_(data), size_(size), width_(width), height_(height) {
    // Width and height 0 mean that no picture has been copied yet.
    filled = {data_, 0, 0, 0};
  }
  int fd_;
  std::uint8_t* data_;
  std::size_t size_;
  std::uint32_t width_, height_;
};

// Owns the xcb connection, so that each early return while connecting also disconnects it.
struct Connection {
  xcb_connection_t* c = nullptr;
  ~Connection() {
    if (c) xcb_disconnect(c);
  }
};

// One capture session on one server connection. Its picture size is fixed at construction.
// Extension support must have been checked by then, since the constructor already uses DAMAGE.
class X11Duplication : public DesktopDuplication {
 public:
  X11Duplication(std::unique_ptr<Connection> connection, xcb_window_t root, std::uint16_t width, std::uint16_t height,
                 bool shm, std::uint8_t damage_event)
      : connection_(std::move(connection)), root_(root), width_(width), height_(height), shm_(shm),
        damage_event_(damage_event) {
    damage_ = xcb_generate_id(c());
    // With NON_EMPTY the server reports once when the damaged area stops being empty, then stays
    // quiet until it is emptied again. The subtract in acquire_next_frame does that and so arms
    // the next event.
    xcb_damage_create(c(), damage_, root_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(c());
  }

  Outcome<FrameWait, SystemError> acquire_next_frame(std::chrono::milliseconds timeout) override {
    if (xcb_connection_has_error(c())) return FrameWait::access_lost;
    // What is on the screen when the duplication begins counts as new.
    bool fresh = std::exchange(first_, false);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      // Events already read into xcb's queue don't make the socket readable, so the queue is
      // emptied before each poll. Several notifications merge into one frame.
      while (xcb_generic_event_t* event = xcb_poll_for_event(c())) {
        // The top bit only marks an event sent by another client and is masked off before
        // comparing.
        if ((event->response_type & 0x7F) == damage_event_) fresh = true;
        std::free(event);
      }
      if (xcb_connection_has_error(c())) return FrameWait::access_lost;
      // Checked before the time left, so a zero timeout still returns a frame that is already
      // waiting.
      if (fresh) {
        // Changes from here on raise the next notification; the copy that follows sees them.
        xcb_damage_subtract(c(), damage_, XCB_NONE, XCB_NONE);
        xcb_flush(c());
        return FrameWait::frame;
      }
      int left = ms_left(deadline);
      if (left == 0) return FrameWait::timeout;
      pollfd p{xcb_get_file_descriptor(c()), POLLIN, 0};
      // A signal only starts another round with the time that is left.
      if (poll(&p, 1, left) < 0 && errno != EINTR)
        return Outcome<FrameWait, SystemError>::failure(errno_error("poll", errno));
    }
  }

  Outcome<MappedSurface, SystemError> map_frame(CaptureStaging& staging_base) override {
    // Valid only for a staging from this output's create_staging, which makes no other type.
    auto& staging = static_cast<X11Staging&>(staging_base);
    // The copy covers what both sides have: a 1920 by 1080 staging on a 1280 by 1024 screen gets
    // 1280 by 1024. Asking for more than the root window would be an X error.
    const std::uint16_t w = static_cast<std::uint16_t>(std::min<std::uint32_t>(staging.width(), width_));
    const std::uint16_t h = static_cast<std::uint16_t>(std::min<std::uint32_t>(staging.height(), height_));
    if (w == 0 || h == 0) return staging.filled;
    // attach may clear shm_ for good, and the same call then falls back to the plain copy, so no
    // frame is lost to it.
    auto copied = shm_ && attach(staging) ? shm_copy(staging, w, h) : plain_copy(staging, w, h);
    // A server that went away leaves the last picture; the next wait reports the loss.
    if (!copied && xcb_connection_has_error(c())) return staging.filled;
    if (!copied) return Outcome<MappedSurface, SystemError>::failure(copied.error());
    // Rows are packed without padding, so the pitch follows the copied width and not the
    // staging's: 1280 pixels give 5120 bytes.
    staging.filled = {staging.data(), static_cast<std::size_t>(w) * 4, w, h};
    return staging.filled;
  }

  ~X11Duplication() override {
    // Runs before connection_ is destroyed, so the requests still have a connection to go out on.
    // On a broken one there is nothing left to tell the server.
    if (!xcb_connection_has_error(c())) {
      xcb_damage_destroy(c(), damage_);
      if (segment_) xcb_shm_detach(c(), segment_);
      xcb_flush(c());
    }
  }

 private:
  xcb_connection_t* c() const { return connection_->c; }

  bool attach(X11Staging& staging) {
    // Attached once and kept for the life of the duplication; the destructor detaches it.
    if (segment_) return true;
    // The staging needs its own descriptor until its destructor, so a duplicate is given away.
    int fd = fcntl(staging.fd(), F_DUPFD_CLOEXEC, 3);
    // shm_ stays set here, so the next frame tries again; only a refusal or silence of the server
    // ends the attempts.
    if (fd < 0) return false;
    xcb_shm_seg_t segment = xcb_generate_id(c());
    // The descriptor goes to the server and is closed here once sent.
    auto cookie = xcb_shm_attach_fd_checked(c(), segment, fd, 0);
    xcb_generic_error_t* error = nullptr;
    if (!wait_void(cookie.sequence, error) || error) {
      std::free(error);
      shm_ = false;  // the plain copy from now on
      return false;
    }
    segment_ = segment;
    return true;
  }

  // Waits for the reply or error of a request; false when none came in time.
  template <typename Reply>
  bool wait_reply(unsigned int sequence, Reply*& reply, xcb_generic_error_t*& error) {
    return bounded_reply(c(), sequence, reply, error, Clock::now() + k_reply_timeout);
  }
  bool wait_void(unsigned int sequence, xcb_generic_error_t*& error) {
    // A checked void request answers only with an error; a round trip behind it settles it.
    auto sync = xcb_get_input_focus(c());
    xcb_get_input_focus_reply_t* reply = nullptr;
    xcb_generic_error_t* sync_error = nullptr;
    bool answered = wait_reply(sync.sequence, reply, sync_error);
    std::free(reply);
    std::free(sync_error);
    if (!answered) return false;
    void* r = nullptr;
    // Returns at once after the round trip; error stays null when the request succeeded.
    xcb_poll_for_reply(c(), sequence, &r, &error);
    std::free(r);
    return true;
  }

  // Takes over the error and frees it. A null one, as after a lost connection, is told as code 0.
  static SystemError x_error(const char* what, xcb_generic_error_t* error) {
    SystemError e{k_e_fail, std::string(what) + " failed with X error " + std::to_string(error ? error->error_code : 0)};
    std::free(error);
    return e;
  }
  static SystemError no_answer(const char* what) {
    return {k_dxgi_error_wait_timeout, std::string(what) + ": the X server did not answer"};
  }

  using Copied = Outcome<bool, SystemError>;

  Outcome<bool, SystemError> shm_copy(X11Staging& staging, std::uint16_t w, std::uint16_t h) {
    // Offset 0 puts the first row at the start of the staging, and ~0u asks for all planes.
    auto cookie = xcb_shm_get_image(c(), root_, 0, 0, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0);
    xcb_shm_get_image_reply_t* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!wait_reply(cookie.sequence, reply, error)) return Copied::failure(no_answer("ShmGetImage"));
    if (!reply) return Copied::failure(x_error("ShmGetImage", error));
    // The reply holds no pixels; by the time it comes, the server has written them to the shared
    // memory.
    std::free(reply);
    (void)staging;
    return true;
  }

  Outcome<bool, SystemError> plain_copy(X11Staging& staging, std::uint16_t w, std::uint16_t h) {
    auto cookie = xcb_get_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, w, h, ~0u);
    xcb_get_image_reply_t* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!wait_reply(cookie.sequence, reply, error)) return Copied::failure(no_answer("GetImage"));
    if (!reply) return Copied::failure(x_error("GetImage", error));
    const std::size_t size = static_cast<std::size_t>(w) * h * 4;
    const int length = xcb_get_image_data_length(reply);
    // The length is checked against both ends of the copy: the reply must hold the whole picture
    // and the staging must have room for it.
    if (length < 0 || static_cast<std::size_t>(length) < size || size > staging.size()) {
      std::free(reply);
      return Copied::failure({k_e_fail, "GetImage answered a short picture"});
    }
    std::memcpy(staging.data(), xcb_get_image_data(reply), size);
    std::free(reply);
    return true;
  }

  std::unique_ptr<Connection> connection_;
  xcb_window_t root_;
  std::uint16_t width_, height_;
  bool shm_;
  std::uint8_t damage_event_;
  xcb_damage_damage_t damage_ = 0;
  xcb_shm_seg_t segment_ = 0;
  bool first_ = true;
};

// A monitor known by its connector, which stays the same while its display name changes with each
// new server. It makes duplications one after another and remembers the size of the latest.
class X11Output : public CaptureOutput {
 public:
  X11Output(std::string dir, std::uint32_t connector, std::string display)
      : dir_(std::move(dir)), connector_(connector), display_(std::move(display)) {}

  Outcome<std::unique_ptr<DesktopDuplication>, DuplicateFailure> duplicate(
      const std::function<bool()>& cancelled) override {
    using Result = Outcome<std::unique_ptr<DesktopDuplication>, DuplicateFailure>;
    // The first call uses the display found by the lookup and tries once. Each later call, even
    // after a failed first one, takes the display from the monitor list and keeps trying.
    if (!renewal_) {
      renewal_ = true;
      auto first = connect(display_, cancelled);
      if (!first) return Result::failure({false, first.error()});
      return Result(std::move(first.value()));
    }
    // The old server is gone: the connector's entry names the new one once it is up, and
    // disappears when the monitor was unplugged.
    const auto deadline = Clock::now() + k_return_timeout;
    SystemError last{k_dxgi_error_not_found, "the monitor's X server did not come back"};
    // The deadline is checked after an attempt, so at least one is made, and the last attempt's
    // own error is what gets reported.
    for (;;) {
      if (cancelled()) return Result::failure({false, {k_e_fail, "the capture is stopping"}});
      std::optional<std::string> display;
      // Read anew each round, since the entry may change or vanish while waiting.
      for (const auto& m : stand_in_monitors(dir_))
        if (m.connector == connector_) display = m.display;
      // The true flag sets an unplugged monitor apart from the other failures, which carry false;
      // no more waiting follows.
      if (!display) return Result::failure({true, {k_dxgi_error_not_found, "the monitor was unplugged"}});
      auto renewed = connect(*display, cancelled);
      if (renewed) {
        display_ = *display;
        return Result(std::move(renewed.value()));
      }
      last = renewed.error();
      if (Clock::now() >= deadline) return Result::failure({false, last});
      std::this_thread::sleep_for(k_return_poll);
    }
  }

  Outcome<DesktopRect, SystemError> desktop_rect() override {
    // The size is known only after a successful connect. The origin is 0,0 because the root window
    // of the monitor's own server is captured.
    if (width_ == 0 && height_ == 0)
      return Outcome<DesktopRect, SystemError>::failure({k_e_fail, "no duplication of the output yet"});
    return DesktopRect{0, 0, width_, height_};
  }

  Outcome<std::unique_ptr<CaptureStaging>, SystemError> create_staging(std::uint32_t width,
                                                                     std::uint32_t height) override {
    return X11Staging::make(width, height);
  }

 private:
  Outcome<std::unique_ptr<DesktopDuplication>, SystemError> connect(const std::string& display,
                                                                   const std::function<bool()>& cancelled) {
    using Result = Outcome<std::unique_ptr<DesktopDuplication>, SystemError>;
    // The cookie is looked up by the display without its colon, \":2\" as \"2\". The file is read
    // again for each attempt, so a new server's cookie is found.
    auto cookie = find_x_cookie(read_small_file(dir_ + "/" + monitor_authority_file(connector_)),
                                std::string_view(display).substr(1));
    if (!cookie) return Result::failure({k_e_fail, "no cookie for " + display});
    xcb_auth_info_t auth{};
    auth.namelen = static_cast<int>(cookie->name.size());
    // auth only points into cookie, which has to live until connect_bounded has returned.
    auth.name = cookie->name.data();
    auth.datalen = static_cast<int>(cookie->data.size());
    auth.data = cookie->data.data();
    auto connection = std::make_unique<Connection>();
    const int screen_number = 0;
    bool silent = false;
    connection->c = connect_bounded(display, &auth, silent, cancelled);
    // Checked before the connection, because a cancelled greeting also leaves it broken and would
    // be told as a failure to connect.
    if (cancelled()) return Result::failure({k_e_fail, "the capture is stopping"});
    if (silent) return Result::failure({k_dxgi_error_wait_timeout, display + ": the X server did not answer"});
    if (!connection->c) return Result::failure({k_e_fail, "cannot connect to " + display});
    // xcb reports most failures through a connection object in an error state, not through null.
    if (int error = xcb_connection_has_error(connection->c))
      return Result::failure({k_e_fail, "cannot connect to " + display + " (xcb error " + std::to_string(error) + ")"});
    xcb_connection_t* c = connection->c;
    // The extensions' answers are in before anything waits for them.
    xcb_prefetch_extension_data(c, &xcb_damage_id);
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    // This round trip has a deadline. Extension data asked for before it is answered before it, so
    // xcb_get_extension_data below need not block on a silent server.
    if (auto* sync = bounded_reply<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus(c).sequence))
      std::free(sync);
    else
      return Result::failure({k_dxgi_error_wait_timeout, display + ": the X server did not answer"});
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto roots = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number && roots.rem; ++i) xcb_screen_next(&roots);
    if (!roots.rem) return Result::failure({k_dxgi_error_not_found, display + " has no screen"});
    const xcb_screen_t* screen = roots.data;
    // Pictures are read as 4 bytes a pixel in the order B, G, R, unused.
    bool bgrx = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && screen->root_depth == 24;
    // Depth 24 alone does not settle the layout, as a server may pack such pixels in 24 or 32
    // bits; the pixmap format tells which.
    bool four_bytes = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
      if (f.data->depth == screen->root_depth) four_bytes = f.data->bits_per_pixel == 32;
    if (!bgrx || !four_bytes)
      return Result::failure({k_dxgi_error_unsupported, display + " does not show 32-bit B, G, R pixels"});

    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) return Result::failure({k_dxgi_error_unsupported, display + " has no DAMAGE"});
    // DAMAGE wants its version agreed before any other request, so this comes before the
    // duplication creates its damage object.
    auto* damage_version = bounded_reply<xcb_damage_query_version_reply_t>(c, xcb_damage_query_version(c, 1, 1).sequence);
    if (!damage_version) return Result::failure({k_dxgi_error_unsupported, display + " refused DAMAGE"});
    std::free(damage_version);
    // Shared memory is optional: without it, or with a version too old, pictures come through
    // plain_copy.
    bool shm = false;
    const xcb_query_extension_reply_t* shm_ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm_ext && shm_ext->present) {
      if (auto* v = bounded_reply<xcb_shm_query_version_reply_t>(c, xcb_shm_query_version(c).sequence)) {
        // Passing a descriptor needs version 1.2.
        shm = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2);
        std::free(v);
      }
    }
    // Stored only once every check has passed, so a failed attempt leaves desktop_rect with the
    // previous size.
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
    // screen points into data of the xcb connection, which the move hands on without closing, so
    // it can still be read here. Event numbers are given out by each server, hence first_event is
    // added.
    return Result(std::make_unique<X11Duplication>(std::move(connection), screen->root, screen->width_in_pixels,
                                                   screen->height_in_pixels, shm,
                                                   static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY)));
  }

  std::string dir_;
  std::uint32_t connector_;
  std::string display_;
  // Set by the first duplicate call and never cleared.
  bool renewal_ = false;
  std::int32_t width_ = 0, height_ = 0;
};

}  // namespace

// device_name must equal the listed display exactly. The list is read on each call, and null means
// no monitor has that display now.
std::unique_ptr<CaptureOutput> X11CaptureOutputs::find(const std::string& device_name) {
  for (const auto& m : stand_in_monitors(dir_))
    if (m.display == device_name) return std::make_unique<X11Output>(dir_, m.connector, m.display);
  return nullptr;
}

}  // namespace vemora

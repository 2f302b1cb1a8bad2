/*
 * Writes prefixed lines to a descriptor until a byte budget runs out, with one locked writer
 * shared by the whole process for standard error.
 */
#include "linux/stand_in_log.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "linux/interrupted_calls.h"

namespace vemora {

namespace {

std::size_t write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = retry_interrupted([&] { return write(fd, text.data() + done, text.size() - done); });
    // A write may take only part of the text, so the loop resumes at `done`; an error ends it with
    // a short count.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

std::size_t BoundedLineWriter::line(std::string_view program, std::string_view text) {
  if (full_) return 0;
  const std::string prefix = "[" + std::string(program) + "] ";
  std::string out = prefix + std::string(text) + "\n";
  // Room stays for the note, so that the log says why it ends.
  const std::string note = prefix + "log limit reached; later lines dropped\n";
  // With 100 bytes left and a 43-byte note, a 57-byte line still fits; a 58-byte one gives way to
  // the note.
  if (out.size() + note.size() > left_) {
    full_ = true;
    out = note;
    if (out.size() > left_) return 0;
  }
  left_ -= out.size();
  return write_all(fd_, out);
}

void stand_in_log(std::string_view program, std::string_view text) {
  static std::mutex mutex;
  static BoundedLineWriter writer(STDERR_FILENO, k_stand_in_log_budget);
  std::lock_guard lock(mutex);
  writer.line(program, text);
}

}  // namespace vemora

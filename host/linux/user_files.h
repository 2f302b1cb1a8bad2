#pragma once
#include <optional>
#include <string>

namespace vemora {

// Files of the user's own configuration (desktop entries, start-up lists). Errors are the
// system's text.
std::string os_error(int code);

// The folder an XDG variable names (when absolute), else $HOME/`home_relative`.
std::string env_dir(const char* name, const char* home_relative);

// Creates every missing folder of `path`.
std::optional<std::string> make_dirs(const std::string& path);

// The file's content; an absent file reads as empty.
std::optional<std::string> read_file(const std::string& path, std::string& out);

// Writes beside the target (created exclusively, links not followed) and renames over it, so a
// reader never sees half a file and a planted link is replaced, not followed.
std::optional<std::string> replace_file(const std::string& path, const std::string& content);

// `path` in folder `dir` holds `content`; written only when it differs.
std::optional<std::string> ensure_content(const std::string& dir, const std::string& path, const std::string& content);

// The running program's own path; empty when the system does not tell it.
std::string executable_path();

}  // namespace vemora

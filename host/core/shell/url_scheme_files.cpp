/*
 * Builds the texts that make a Linux desktop open links of a scheme with this program: a desktop
 * entry and an updated list of default applications. It works purely on strings; reading and
 * writing the files is left to the caller.
 */
#include "core/shell/url_scheme_files.h"

#include <vector>

namespace vemora {

std::string desktop_exec_argument(std::string_view argument) {
  // Quoting rule first: inside double quotes, ", `, $ and \ take a backslash; % is doubled as
  // field codes require.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Then the string-value escapes of the whole key.
  std::string out;
  // A second pass is needed because a key's value is unescaped before its quoting is read. A "$"
  // became "\$" in the first pass and becomes "\\$" here.
  for (char c : quoted) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string url_handler_desktop_entry(std::string_view product_name, std::string_view executable,
                                      std::string_view scheme) {
  std::string entry = "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Name=" + std::string(product_name) + "\n";
  // The field code is added after the quoting; inside it, the percent sign would be doubled and
  // lose its meaning.
  entry += "Exec=" + desktop_exec_argument(executable) + " %u\n";
  entry += "MimeType=x-scheme-handler/" + std::string(scheme) + ";\n";
  entry += "NoDisplay=true\n";
  entry += "Terminal=false\n";
  return entry;
}

namespace {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    // Skips the newline, so text ending in one yields no extra empty line, while blank lines in
    // between are kept.
    start = end + 1;
  }
  return lines;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string merge_scheme_default(std::string_view mimeapps, std::string_view scheme, std::string_view desktop_file) {
  const std::string key = "x-scheme-handler/" + std::string(scheme);
  const std::string line = key + "=" + std::string(desktop_file);
  auto lines = split_lines(mimeapps);

  bool in_defaults = false, placed = false;
  std::vector<std::string> out;
  for (const auto& l : lines) {
    auto t = trimmed(l);
    if (!t.empty() && t.front() == '[') {
      if (in_defaults && !placed) {
        // The group ends without the key: insert it before the next group, after its last entry.
        auto at = out.end();
        while (at != out.begin() && trimmed(*(at - 1)).empty()) --at;
        out.insert(at, line);
        placed = true;
      }
      // Set after the insertion above, which concerns the group just left.
      in_defaults = t == "[Default Applications]";
      out.push_back(l);
      continue;
    }
    if (in_defaults) {
      auto eq = t.find('=');
      if (eq != std::string_view::npos && trimmed(t.substr(0, eq)) == key) {
        // The first match is replaced where it stands; further lines with the same key in the
        // group are dropped.
        if (!placed) out.push_back(line);
        placed = true;
        continue;
      }
    }
    out.push_back(l);
  }
  // The group was the last one in the text, so no following header triggered the insertion.
  if (in_defaults && !placed) {
    while (!out.empty() && trimmed(out.back()).empty()) out.pop_back();
    out.push_back(line);
    placed = true;
  }
  // The group does not exist yet: it is appended, with a blank line before it unless the text is
  // empty or already ends in one.
  if (!placed) {
    if (!out.empty() && !trimmed(out.back()).empty()) out.emplace_back();
    out.emplace_back("[Default Applications]");
    out.push_back(line);
  }
  std::string text;
  for (const auto& l : out) text += l + "\n";
  return text;
}

}  // namespace vemora

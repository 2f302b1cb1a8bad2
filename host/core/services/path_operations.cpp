/*
 * Answers the page's questions about paths, taking folder locations and path rules from the
 * StandardPaths port. A call picks one branch by operation name, reads its arguments through the
 * contract's reader and sends one reply. A name without a branch returns false with nothing
 * answered.
 */
#include "core/services/path_operations.h"

#include <map>

#include "core/services/operation_args.h"

namespace vemora {

namespace {

// Names are matched whole and by case; the map is built once, on first use.
const std::map<std::string, BaseDirectory, std::less<>>& base_directories() {
  static const std::map<std::string, BaseDirectory, std::less<>> names = {
      {"Home", BaseDirectory::Home},         {"Download", BaseDirectory::Download},
      {"Document", BaseDirectory::Document}, {"Desktop", BaseDirectory::Desktop},
      {"Temp", BaseDirectory::Temp},         {"AppData", BaseDirectory::AppData},
      {"AppConfig", BaseDirectory::AppConfig}, {"AppCache", BaseDirectory::AppCache},
      {"AppLocalData", BaseDirectory::AppLocalData}, {"Picture", BaseDirectory::Picture},
      {"Audio", BaseDirectory::Audio},       {"Video", BaseDirectory::Video}};
  return names;
}

}  // namespace

bool PathOperations::call(std::string_view op, const Json& args, const std::string&, const Responder& respond) {
  ArgReader a = operation_args("path", op, args);
  auto path_arg = [&] { return a.string("path"); };
  if (op == "resolve_directory") {
    std::string directory = a.string("directory");
    auto it = base_directories().find(directory);
    // The lookup result is dereferenced further down, which relies on `fail` leaving by an
    // exception.
    if (it == base_directories().end()) a.fail("directory", "unknown base directory `" + directory + "`");
    std::string path = a.optional_string("path").value_or("");
    std::string base = paths_.location(it->second);
    respond(Reply::json(path.empty() ? base : paths_.below(base, path)));
  } else if (op == "resolve" || op == "join") {
    // Joined left to right; for resolve an absolute part starts afresh.
    std::string out;
    // The condition groups as (resolve and absolute) or still empty. Taking "/b" as absolute, the
    // parts "a", "/b", "c" give "/b/c" for resolve, and "a//b/c" for join before cleaning.
    for (const auto& part : a.strings("paths"))
      out = (op == "resolve" && paths_.is_absolute(part)) || out.empty() ? part : out + "/" + part;
    // A resolve whose parts were all relative is made absolute first, and cleaned after that.
    respond(Reply::json(op == "resolve" ? paths_.clean(paths_.absolute(out)) : paths_.clean(out)));
  } else if (op == "normalize") {
    respond(Reply::json(paths_.clean(path_arg())));
  } else if (op == "dirname") {
    respond(Reply::json(paths_.parent(path_arg())));
  } else if (op == "extname") {
    respond(Reply::json(paths_.suffix(path_arg())));
  } else if (op == "basename") {
    std::string name = paths_.file_name(path_arg());
    std::string ext = a.optional_string("ext").value_or("");
    // The ending is compared as plain text, dot included: "a.txt" with ".txt" leaves "a", with
    // "txt" it leaves "a.".
    if (!ext.empty() && name.size() >= ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
    respond(Reply::json(name));
  } else if (op == "is_absolute") {
    respond(Reply::json(paths_.is_absolute(path_arg())));
  } else {
    return false;
  }
  return true;
}

}  // namespace vemora

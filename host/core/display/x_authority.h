#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vemora {

// An X authorization: protocol name and its data.
struct XAuthorization {
  std::string name;
  std::string data;
};

// The first MIT-MAGIC-COOKIE-1 entry of an Xauthority file that serves display number `number`
// (an entry of that number, or one for any display); nothing when there is none or the file is
// cut short.
std::optional<XAuthorization> find_x_cookie(std::string_view file, std::string_view number);

}  // namespace vemora

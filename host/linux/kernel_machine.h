#pragma once
#include <optional>
#include <string>

namespace vemora {

// The machine the kernel reports (uname: "x86_64", "aarch64" ...), for is_arm64.
std::optional<std::string> kernel_machine();

}  // namespace vemora

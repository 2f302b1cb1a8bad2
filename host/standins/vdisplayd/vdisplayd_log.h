#pragma once
#include <string>

#include "linux/stand_in_log.h"

namespace vemora {

inline void log_line(const std::string& text) { stand_in_log("vemora-vdisplayd", text); }

}  // namespace vemora

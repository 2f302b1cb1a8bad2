#pragma once
#include <string>
#include <string_view>

namespace vemora {

// The elevated PowerShell scripts that install and remove the virtual audio driver. Every value
// is pasted between single quotes after ps_quote, so no path can end its literal.
std::string vmic_install_script(std::string_view devcon, std::string_view hardware_id, std::string_view log,
                                std::string_view inf);
std::string vmic_uninstall_script(std::string_view devcon, std::string_view hardware_id, std::string_view log);

}  // namespace vemora

#pragma once
#include "ports/elevated_runner.h"

namespace vemora {

// Elevation through polkit: the program runs under `pkexec`, whose prompt is the elevation
// prompt; a process that is root already runs it directly. pkexec answers 126 when the prompt
// was dismissed and 127 when it refused or failed, with its reason on standard error; the
// program runs inside a small wrapper whose report keeps the program's own codes apart from
// those. The program is found on the caller's PATH and handed over by its absolute path, since
// pkexec runs it with a PATH of its own.
class PkexecElevatedRunner : public ElevatedRunner {
 public:
  explicit PkexecElevatedRunner(bool already_root) : already_root_(already_root) {}
  Outcome<std::uint32_t> run_elevated(const std::string& program, const std::vector<std::string>& arguments) override;

 private:
  bool already_root_;
};

}  // namespace vemora

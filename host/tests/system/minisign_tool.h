#pragma once
// A key pair and signatures made by Debian's minisign program, in a private temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/text/base64.h"

namespace vemora::testing {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string temp_folder() {
  std::string folder = ::testing::TempDir() + "vemora-update-XXXXXX";
  if (!mkdtemp(folder.data())) ADD_FAILURE() << "no temporary folder";
  return folder;
}

class MinisignKeys {
 public:
  explicit MinisignKeys(std::string folder) : folder_(std::move(folder)) {
    run("minisign -G -W -p '" + folder_ + "/key.pub' -s '" + folder_ + "/key.sec' >/dev/null");
  }
  ~MinisignKeys() { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  // The public key as the configuration holds it: base64 of the key file.
  std::string config_pubkey() const {
    std::string file = read_text(folder_ + "/key.pub");
    return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  }

  // The text of the signature file for `message`; `legacy` signs the bytes, else their hash.
  std::string sign(const std::vector<std::uint8_t>& message, bool legacy = false,
                   const std::string& trusted_comment = "vemora test package") const {
    std::string file = folder_ + "/message";
    write_bytes(file, message);
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + folder_ + "/key.sec' -m '" + file + "' -x '" +
        file + ".minisig' -t '" + trusted_comment + "' >/dev/null");
    std::string signature = read_text(file + ".minisig");
    EXPECT_FALSE(signature.empty()) << "minisign left no signature in " << file << ".minisig";
    return signature;
  }

  // What the real tool says of the signature (0: it verifies).
  int tool_verdict(const std::vector<std::uint8_t>& message, const std::string& signature) const {
    std::string file = folder_ + "/checked";
    write_bytes(file, message);
    write_bytes(file + ".minisig", std::vector<std::uint8_t>(signature.begin(), signature.end()));
    return std::system(("minisign -V -q -p '" + folder_ + "/key.pub' -m '" + file + "' -x '" + file +
                        ".minisig' >/dev/null 2>&1")
                           .c_str());
  }

 private:
  // A failed run fails the test with what the tool said (or why it did not start): the caller goes
  // on with what the run left, and its own failure would only name the missing file.
  void run(const std::string& command) const {
    std::string said = folder_ + "/tool.err";
    errno = 0;
    int status = std::system((command + " 2>'" + said + "'").c_str());
    EXPECT_EQ(status, 0) << command << ": " << (status == -1 ? std::strerror(errno) : read_text(said));
  }
  std::string folder_;
};

}  // namespace vemora::testing

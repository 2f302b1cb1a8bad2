#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace vemora {

// How much and how long one transfer of the update service may take. After `grace` the transfer
// must have kept an average of `lowest_rate` bytes a second since it began, so a large package
// gets longer than a small feed, and a host that trickles a byte now and then is cut off.
struct TransferBounds {
  std::uint64_t max_bytes = 0;
  std::chrono::milliseconds grace{30000};
  std::uint64_t lowest_rate = 32 * 1024;  // bytes a second
};

// How long after its start a transfer that has received `received` bytes may still run.
std::chrono::milliseconds transfer_allowance(const TransferBounds& bounds, std::uint64_t received);

// The reason a transfer cut off at its allowance is given.
std::string too_slow_text(const TransferBounds& bounds, std::uint64_t received, std::chrono::milliseconds elapsed);

}  // namespace vemora

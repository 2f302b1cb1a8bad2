/*
 * Shows that an exception unwinding through a held guard poisons the mutex, after which lock()
 * yields no guard.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/runtime/poisonable_mutex.h"

using namespace vemora;

TEST(PoisonableMutex, AHolderThatThrowsBreaksTheLockForLaterHolders) {
  PoisonableMutex m;
  // This guard is a temporary, released at the end of the statement.
  EXPECT_TRUE(m.lock().has_value());
  try {
    auto guard = m.lock();
    throw std::runtime_error("inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(m.poisoned());
  EXPECT_FALSE(m.lock().has_value());
}

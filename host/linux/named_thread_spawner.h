#pragma once
#include "ports/thread_spawner.h"

namespace vemora {

// std::thread with the name given to the operating system too. Linux keeps 15 characters, so a
// longer name loses its first dash-separated word and is then cut: "wasapi-capture-mic" shows
// as "capture-mic".
class NamedThreadSpawner : public ThreadSpawner {
 public:
  Outcome<std::unique_ptr<JoinHandle>> spawn(const std::string& name, std::function<void()> body) override;
};

std::string os_thread_name(const std::string& name);

}  // namespace vemora

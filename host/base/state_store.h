#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace vemora {

// Holds at most one value per type for the process's lifetime and hands it out by type.
// A state type names itself with `static constexpr const char* type_name`.
class StateStore {
 public:
  // Called when a second value of a type is registered; it must not return.
  using Fatal = std::function<void(const std::string& message)>;
  explicit StateStore(Fatal fatal) : fatal_(std::move(fatal)) {}

  template <typename T>
  void manage(std::unique_ptr<T> value) {
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), nullptr);
    if (!inserted) {
      fatal_(std::string("state for type '") + T::type_name + "' is already being managed");
      return;
    }
    it->second = std::shared_ptr<void>(std::move(value));
  }

  // The value of type T, or nullptr when none is managed.
  template <typename T>
  T* get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  Fatal fatal_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace vemora

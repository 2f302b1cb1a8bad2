/*
 * Carries either a result or an error in one variant, told apart by position, so both may have the
 * same type. Callers test ok() first, since reading the side that is absent throws
 * std::bad_variant_access.
 */
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace vemora {

// A value, or the error that stood in its way.
template <typename T, typename E = std::string>
class Outcome {
 public:
  Outcome(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  static Outcome failure(E error) { return Outcome(std::in_place_index<1>, std::move(error)); }

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const E& error() const { return std::get<1>(v_); }

 private:
  template <std::size_t I, typename V>
  Outcome(std::in_place_index_t<I> i, V&& v) : v_(i, std::forward<V>(v)) {}
  std::variant<T, E> v_;
};

}  // namespace vemora

#pragma once
// Scoped guards for the process-wide test seams: a guard sets a seam for as long as it
// lives and puts back the value it replaced when it goes, so a test cannot leak a seam
// into the next one by forgetting a line of its TearDown. Every seam setter gives back
// what it replaced; the guard keeps that.
//
//   testing::ScopedSeam clock(clock::set_tick_source, [&] { return now; });
//   testing::ScopedEnvironment player("SONIVO_PLAYER_HOST", server.host());

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace sonivo::testing {

// `set` takes the new value and gives back the one it replaced: a seam setter, or a lambda
// around a member one (the component registry's).
template <class Value>
class ScopedSeam {
 public:
  using Setter = std::function<Value(Value)>;
  template <class Given>
  ScopedSeam(Setter set, Given&& value)
      : set_(std::move(set)), previous_(set_(Value(std::forward<Given>(value)))) {}
  ~ScopedSeam() { (void)set_(std::move(previous_)); }
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

 private:
  Setter set_;
  Value previous_;
};
template <class Value, class Given>
ScopedSeam(Value (*)(Value), Given&&) -> ScopedSeam<Value>;
template <class Value, class Given>
ScopedSeam(Value (*)(const Value&), Given&&) -> ScopedSeam<Value>;

// An environment variable set (or, with no value, unset) for the guard's life.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
      previous_ = old;
    }
    put(value);
  }
  ~ScopedEnvironment() { put(previous_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void put(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace sonivo::testing

/*
 * Answers the tick count from a replaceable function, held in a function-local static, or else
 * from the steady clock's milliseconds since its epoch, cut to their low 32 bits.
 */
#include "platform/clock/Clock.h"

#include <chrono>
#include <utility>

namespace sonivo::clock {
namespace {

std::function<uint32_t()>& source() {
  static std::function<uint32_t()> replacement;
  return replacement;
}

}  // namespace

uint32_t tick_count() {
  if (source()) {
    return source()();
  }
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::function<uint32_t()> set_tick_source(std::function<uint32_t()> replacement) {
  // The replaced source comes back, so a test can put it back afterwards.
  return std::exchange(source(), std::move(replacement));
}

}  // namespace sonivo::clock

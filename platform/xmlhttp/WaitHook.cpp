/*
 * One hook lives in a function-local static; setting it returns the previous hook, and an empty
 * hook yields -1.
 */
#include "platform/xmlhttp/WaitHook.h"

#include <utility>

namespace sonivo::xmlhttp {
namespace {

WaitHook& hook() {
  static WaitHook installed;
  return installed;
}

}  // namespace

WaitHook set_wait_hook(WaitHook replacement) {
  return std::exchange(hook(), std::move(replacement));
}

int run_wait_hook() {
  return hook() ? hook()() : -1;
}

}  // namespace sonivo::xmlhttp

/*
 * Keeps at most one exit hook in a file-local pointer; registering again replaces the earlier
 * hook.
 */
#include "app/startup/ExitHook.h"

namespace sonivo::app {
namespace {
ExitHook registered = nullptr;
}

void register_exit_hook(ExitHook hook) {
  registered = hook;
}

void run_exit_hook() {
  // The pointer is cleared before the call, so a hook that re-enters here calls nothing.
  const ExitHook hook = registered;
  registered = nullptr;
  if (hook) {
    hook();
  }
}

void forget_exit_hook() {
  registered = nullptr;
}

}  // namespace sonivo::app

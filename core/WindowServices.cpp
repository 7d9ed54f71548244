/*
 * Keeps the installed services in one pointer; a use before any install aborts, and installing
 * returns the previous pointer.
 */
#include "core/WindowServices.h"

#include <cstdlib>
#include <iostream>
#include <utility>

namespace sonivo {
namespace {
WindowServices* installed = nullptr;
}

WindowServices& window_services() {
  if (!installed) {
    std::cerr << "window services used before the toolkit started\n";
    std::abort();
  }
  return *installed;
}

WindowServices* install_window_services(WindowServices* services) {
  return std::exchange(installed, services);
}

}  // namespace sonivo

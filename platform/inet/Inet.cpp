/*
 * Returns the layer a test installed, else a CurlInet built on first use; install_inet swaps in a
 * new pointer and returns the old one.
 */
#include "platform/inet/Inet.h"

#include <utility>

#include "platform/inet/CurlInet.h"

namespace sonivo {
namespace {

Inet* installed_layer = nullptr;

}  // namespace

Inet& inet() {
  if (installed_layer) {
    return *installed_layer;
  }
  static CurlInet default_layer;
  return default_layer;
}

Inet* install_inet(Inet* layer) {
  return std::exchange(installed_layer, layer);
}

}  // namespace sonivo

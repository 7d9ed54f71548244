#pragma once
// Guards over the component registry's seams (tests/support/ScopedSeam.h): a registry that
// refuses, or a factory standing in for a ProgID, for as long as the guard lives.

#include "platform/xmlhttp/ComponentRegistry.h"
#include "tests/support/ScopedSeam.h"

namespace sonivo::testing {

inline ScopedSeam<bool> refusing_components() {
  return ScopedSeam<bool>(
      [](bool refusing) { return xmlhttp::ComponentRegistry::instance().set_refusing(refusing); },
      true);
}

inline ScopedSeam<xmlhttp::ComponentRegistry::Factory> component_factory(
    const Text& prog_id, xmlhttp::ComponentRegistry::Factory factory) {
  return ScopedSeam<xmlhttp::ComponentRegistry::Factory>(
      [prog_id](xmlhttp::ComponentRegistry::Factory replacement) {
        return xmlhttp::ComponentRegistry::instance().register_factory(prog_id,
                                                                       std::move(replacement));
      },
      std::move(factory));
}

}  // namespace sonivo::testing

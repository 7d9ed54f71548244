#pragma once

#include <string>

namespace sonivo {

// A control of a window; an empty `control` names the window itself. Every control's
// reference is declared once, beside its name, in core/ControlNames.h.
struct ControlRef {
  std::string window;
  std::string control;
};

}  // namespace sonivo

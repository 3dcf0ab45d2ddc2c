// The command buttons of the tool window and the command each runs: the one place a button is tied
// to its command. The window takes them at start (Application), one RegisterCommand each.
#pragma once

#include <span>
#include <string_view>

#include "commands/context.h"

namespace trivane::app {

struct CommandButton {
  std::string_view control;  // the button, as the window names it
  commands::Command run;
};

std::span<const CommandButton> CommandButtons();

}  // namespace trivane::app

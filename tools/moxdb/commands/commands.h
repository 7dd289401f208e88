// The commands of moxdb, each declared once: its options, their ranges or choices, its operands
// and its handler. main() dispatches through them; tests and fuzz targets run them by name.
#pragma once

#include <span>
#include <string>

#include "tools/moxdb/common/command_form.h"

std::span<const Command> commands();
// The command called `name`, or nullptr.
const Command* commandNamed(const std::string& name);

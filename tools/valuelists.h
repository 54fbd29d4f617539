#pragma once

// The list and decimal readers live with the calculator, which the window
// shares; the command line names them here as its own.
#include "calc/valuelists.h"

namespace tools {

using calc::parseDecimal;
using calc::parseList;

} // namespace tools

#pragma once

namespace ui {

// Lets screen readers read our controls: a result label gives its caption
// as name and its text as value, an up-down its position and range. Safe
// to call more than once.
void installAccessibility();

} // namespace ui

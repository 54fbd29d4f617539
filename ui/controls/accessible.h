#pragma once

namespace ui {

// Lets screen readers read our controls: a result label gives its caption
// as name and the text it shows as value and as readable text (a change is
// announced as a text change), an up-down its position and range. Safe to
// call more than once.
void installAccessibility();

} // namespace ui

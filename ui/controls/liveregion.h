#pragma once

namespace ui {

// Makes the result labels polite live regions for screen readers: over the
// accessibility bus (AT-SPI) each answers GetAttributes with
// "live" and "container-live" set to "polite". Call once the application
// object exists; it takes effect when a screen reader switches
// accessibility on. Safe to call more than once.
void announceResultsPolitely();

} // namespace ui

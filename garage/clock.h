#pragma once

#include <string>
#include <string_view>

namespace garage {

// A moment the garage keeps in UTC ("2026-12-15T19:30:00.000Z", as JSON
// writes it) as people read it: local time with its zone,
// "2026-12-15 20:30:00 CET". Text that is not such a moment comes back as it is.
std::string localTimeText(std::string_view savedAtUtc);

} // namespace garage

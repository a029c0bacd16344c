// The keys the windows act on, by the codes Windows gives them (its virtual-key
// codes): a Win32 view passes its own, the Qt view maps Qt's to these.
#pragma once

namespace pixalune {

constexpr int kEscape = 27;

}  // namespace pixalune

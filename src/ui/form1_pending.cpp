// TEMPORARY: empty handlers of the main window that are still being written.
// Whoever implements a handler deletes it from here; this file must be gone
// before the program is released.
#include "ui/form1.h"

namespace pixalune {


}  // namespace pixalune

// TEMPORARY: platform services still being written; each group is deleted
// from here when its own file lands.
#include "platform/x11/x11_platform.h"

#include "app/errors.h"

namespace pixalune {


}  // namespace pixalune

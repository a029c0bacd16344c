// Qt's key codes as the application layer counts keys (application/key_codes.h).
#pragma once

#include <Qt>

#include "application/key_codes.h"

namespace pixalune {

// Qt gives Escape a code of its own; no other key of Qt's has a code below the space,
// so the codes the layer does not name pass as they are without meeting one it does.
inline int layerKeyCode(int qtKey) { return qtKey == Qt::Key_Escape ? kEscape : qtKey; }

}  // namespace pixalune

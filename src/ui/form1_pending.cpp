// TEMPORARY: empty handlers of the main window that are still being written.
// Whoever implements a handler deletes it from here; this file must be gone
// before the program is released.
#include "ui/form1.h"

namespace pixalune {

// hotkeys
void TForm1::RegisterHotkeys() {}
void TForm1::WMHotKey(int) {}
void TForm1::FormDestroy() {}

// save and invert
void TForm1::BBenregistrerClick() {}
void TForm1::BBinverseClick() {}
bool TForm1::HeldImageReady() { return false; }

}  // namespace pixalune

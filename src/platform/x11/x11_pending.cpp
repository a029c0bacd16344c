// TEMPORARY: platform services still being written; each group is deleted
// from here when its own file lands.
#include "platform/x11/x11_platform.h"

#include "app/errors.h"

namespace pixalune {

// tray (qt_tray.cpp)
struct X11Platform::TrayState {};
void X11Platform::StateDeleter::operator()(TrayState* s) const { delete s; }
void X11Platform::trayAdd(const std::string&) {}
void X11Platform::trayRemove() {}
void X11Platform::setTrayReceiver(std::function<void(int)>) {}

}  // namespace pixalune

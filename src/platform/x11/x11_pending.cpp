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

// save dialog (qt_save_dialog.cpp)
bool X11Platform::runSaveDialog(SaveDialogSettings&) { return false; }

// printer (qt_printer.cpp)
struct X11Platform::PrinterState {};
void X11Platform::StateDeleter::operator()(PrinterState* s) const { delete s; }
void X11Platform::runPrinterSetupDialog() {}
Printer& X11Platform::printer() { throw EPrinter::noDefaultPrinter(); }

}  // namespace pixalune

// TEMPORARY: empty handlers of the main window that are still being written.
// Whoever implements a handler deletes it from here; this file must be gone
// before the program is released.
#include "ui/form1.h"

namespace pixalune {

// tray, Minimize, Exit
void TForm1::AddTrayIcon() {}
void TForm1::WMTrayIcon(int) {}
void TForm1::BBReduireClick() {}
void TForm1::BBexitClick() {}
void TForm1::FormClose() {}

// errors (form1_errors.cpp)
void TForm1::gestion_erreur(const std::exception&) {}
void TForm1::InstallErrorHandler() {}
void TForm1::guarded(const std::function<void()>& handler) { handler(); }

// selection
void TForm1::BBSelectionClick() {}

// save and invert
void TForm1::BBenregistrerClick() {}
void TForm1::BBinverseClick() {}
bool TForm1::HeldImageReady() { return false; }

// printing
void TForm1::BBconfigClick() {}
void TForm1::BBimprimanteClick() {}
void TForm1::BBokClick() {}
void TForm1::Edit1Click() {}
void TForm1::Edit2Click() {}
void TForm1::Edit3Click() {}
void TForm1::EscapeKey() {}
void TForm1::BBimprClick() {}
void TForm1::StretchBitmapToPrinter(const Bitmap&, const Rect&) {}

// language, help, about
void TForm1::LangageEncours() {}
void TForm1::BBlangueClick() {}
void TForm1::BBAideClick() {}
void TForm1::BBcopyrClick() {}
void TForm1::PanelCopyrightClick() {}
void TForm1::Label1Click() {}
void TForm1::Label2Click() {}
void TForm1::Label7Click() {}
void TForm1::LayoutAboutPanel() {}

}  // namespace pixalune

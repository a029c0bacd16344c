// The program's modal dialogs on Windows: MessageBoxW with the framework's French
// titles and buttons, GetSaveFileNameW on the Save command's filters, PrintDlgW's
// printer choice.
#pragma once

#include "platform/dialogs.h"

namespace pixalune {

class Win32Dialogs : public Dialogs {
public:
    // Boxes and dialogs are owned by `owner` (an HWND; none: the desktop).
    void setOwner(void* owner) { owner_ = owner; }

    MessageAnswer showMessage(const std::string& text, MessageKind kind, MessageButtons buttons) override;
    // No overwrite question and no default extension: the Save command asks and adds
    // them itself.
    bool runSaveDialog(SaveDialogSettings& settings) override;
    void runPrinterSetup() override;
    // The printer chosen in the last print setup; empty for the system's default.
    const std::string& chosenPrinter() const { return chosenPrinter_; }

private:
    void* owner_ = nullptr;
    std::string chosenPrinter_;
};

// "label|pattern|label|pattern" as the save dialog's filter: each string ended by
// a NUL and the list by a second one.
std::wstring saveDialogFilter(const std::string& filter);

}  // namespace pixalune

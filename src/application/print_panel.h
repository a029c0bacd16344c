// The print settings panel (printer, margins, zoom), Escape that closes it, and the
// Print command that prints the held image with those settings.
#pragma once

#include "application/capture_flow.h"
#include "application/main_window_view.h"
#include "application/print_panel_view.h"
#include "i18n/language_state.h"
#include "platform/platform.h"
#include "print/print_settings.h"

namespace pixalune {

class PrintPanel {
public:
    PrintPanel(Platform& platform, LanguageState& language, CaptureFlow& capture, MainWindowView& mainWindow,
               PrintPanelView& view);
    PrintPanel(const PrintPanel&) = delete;
    PrintPanel& operator=(const PrintPanel&) = delete;

    PrintSettings& settings() { return settings_; }

    // At start-up, once the fields show their first texts.
    void startUp() { rememberFieldTexts(); }

    void onPrintSettingsClicked();
    void onPrinterClicked();
    void onOkClicked();
    // Escape anywhere in the main window: the panels close, the fields show what
    // they showed when the panel opened.
    void onEscape();
    // A key the main window saw first: Escape closes the panel as above.
    void onKey(int key);
    void onPrintClicked();

private:
    // Reads a margin field; false when it is beyond `maximum` and was corrected.
    bool readMargin(PrintField field, std::int32_t& stored, std::int32_t maximum);
    void rememberFieldTexts();
    void printHeldImage();

    Platform& platform_;
    LanguageState& language_;
    CaptureFlow& capture_;
    MainWindowView& main_;
    PrintPanelView& view_;
    PrintSettings settings_;
};

}  // namespace pixalune

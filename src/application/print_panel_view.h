// What the print settings panel and Print ask of the main window beyond what every
// command does: the panel, its three fields and the controls it locks while open.
#pragma once

#include <string>

namespace pixalune {

enum class PrintField { LeftMargin, TopMargin, Zoom };

class PrintPanelView {
public:
    virtual ~PrintPanelView() = default;

    virtual void setPrintPanelVisible(bool visible) = 0;
    // The six command buttons, which the open panel disables.
    virtual void setCommandButtonsEnabled(bool enabled) = 0;
    virtual void setLanguageButtonVisible(bool visible) = 0;
    // The panel lies in the scroll box's content: its origin comes into view.
    virtual void scrollToOrigin() = 0;
    virtual void showPrinterName(const std::string& name) = 0;

    virtual std::string fieldText(PrintField field) = 0;
    virtual void setFieldText(PrintField field, const std::string& text) = 0;
    // The field takes the focus with its whole text selected.
    virtual void selectField(PrintField field) = 0;

    virtual void focusPrintPanelOkButton() = 0;
    virtual void focusPrintButton() = 0;
};

}  // namespace pixalune

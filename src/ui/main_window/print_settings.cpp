// The print settings panel (printer, margins, zoom) and the Print command.
#include <QScrollBar>

#include "platform/platform.h"
#include "print/int_conversion.h"
#include "print/print_geometry.h"
#include "ui/main_window/main_window.h"

namespace pixalune {

namespace {

constexpr std::int32_t kMaxMarginLeftMm = 150;
constexpr std::int32_t kMaxMarginTopMm = 250;

std::string fieldText(const ClickLineEdit* edit) { return edit->text().toStdString(); }

void setFieldText(ClickLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

void setCommandButtonsEnabled(const QList<ColourButton*>& buttons, bool enabled)
{
    for (ColourButton* button : buttons) button->setEnabled(enabled);
}

// Reads a margin field into `stored`. Above `maximum`, the field shows the maximum,
// selected, with a beep, and false is returned; the value read stays stored until
// the next accepted OK.
bool readMargin(ClickLineEdit* field, std::int32_t& stored, std::int32_t maximum, Process& process)
{
    stored = StrToInt(fieldText(field));
    if (stored <= maximum) return true;
    setFieldText(field, std::to_string(maximum));
    process.beep();
    field->setFocus();
    field->selectAll();
    return false;
}

}  // namespace

void MainWindow::onPrintSettingsClicked()
{
    beginCommand();
    printSettingsPanel->show();
    setCommandButtonsEnabled(commandButtons(), false);
    languageButton->hide();
    rememberPrintFieldTexts();
    // The panel lies in the scroll box's content: bring its origin into view.
    scrollBox->verticalScrollBar()->setValue(0);
    scrollBox->horizontalScrollBar()->setValue(0);
    printerName->setCaption(QString::fromStdString(platform().printer().printerName()));
}

void MainWindow::onPrinterClicked()
{
    platform().dialogs().runPrinterSetup();
    printerName->setCaption(QString::fromStdString(platform().printer().printerName()));
    printSettingsOkButton->setFocus();
}

void MainWindow::onPrintSettingsAccepted()
{
    PrintSettings& settings = printSettings_;
    settings.pageWidthPx = platform().printer().printableWidth();

    if (!readMargin(leftMarginEdit, settings.leftMarginMm, kMaxMarginLeftMm, platform().process())) return;
    if (!readMargin(topMarginEdit, settings.topMarginMm, kMaxMarginTopMm, platform().process())) return;
    // Divided in extended precision, then stored as a double.
    settings.scale = static_cast<double>(static_cast<long double>(StrToInt(fieldText(zoomEdit))) / 100.0L);

    rememberPrintFieldTexts();
    printSettingsPanel->hide();
    setCommandButtonsEnabled(commandButtons(), true);
    languageButton->show();
    printButton->setFocus();
}

void MainWindow::rememberPrintFieldTexts()
{
    printSettings_.leftMarginText = fieldText(leftMarginEdit);
    printSettings_.topMarginText = fieldText(topMarginEdit);
    printSettings_.zoomText = fieldText(zoomEdit);
}

void MainWindow::onFieldClicked(ClickLineEdit* field) { field->selectAll(); }

void MainWindow::onEscape()
{
    helpPanel->hide();
    aboutPanel->hide();
    printSettingsPanel->hide();
    setFieldText(leftMarginEdit, printSettings_.leftMarginText);
    setFieldText(topMarginEdit, printSettings_.topMarginText);
    setFieldText(zoomEdit, printSettings_.zoomText);
    setCommandButtonsEnabled(commandButtons(), true);
    languageButton->show();
}

void MainWindow::onPrintClicked()
{
    beginCommand();
    PrintSettings& settings = printSettings_;
    Printer& printer = platform().printer();
    const int dpiX = printer.dpiX();
    const int dpiY = printer.dpiY();
    settings.pageWidthPx = printer.printableWidth();

    // Every print re-reads the three fields, so it uses what they show.
    onPrintSettingsAccepted();
    settings.leftMarginPx = marginToPrinterPixels(settings.leftMarginMm, dpiX);
    settings.topMarginPx = marginToPrinterPixels(settings.topMarginMm, dpiY);

    if (captureFlow_.heldImageReady()) {
        const Bitmap& picture = heldImage->picture();
        // The geometry is settled before the job starts, so that settings beyond
        // what a page coordinate can hold refuse the print instead of sending it.
        const PrintSize size = printSize({settings.pageWidthPx, settings.scale, picture.width(), picture.height(),
                                          platform().screen().width(), platform().screen().height()});
        const Rect printRect = pixalune::printRect(settings.leftMarginPx, settings.topMarginPx, size);
        printer.beginJob();
        try {
            drawOnPrinter(picture, printRect);
        } catch (...) {
            printer.abortJob();
            throw;
        }
        printer.endJob();
    }
    minimizeButton->setFocus();
}

void MainWindow::drawOnPrinter(const Bitmap& bitmap, const Rect& printRect)
{
    platform().printer().drawBitmap(bitmap, printRect);
}

}  // namespace pixalune

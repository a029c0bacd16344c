/*
 * Runs the print settings panel and the Print command over one PrintSettings. Opening the panel
 * disables the command buttons, hides the language button and snapshots the three field texts. OK
 * reads and checks the margins, computes the zoom scale and takes a new snapshot, while Escape
 * puts the snapshot back. Print reruns OK's reading and converts the millimetre margins to printer
 * pixels. It prints the held image only while the capture flow reports it still on the clipboard.
 */
#include "application/print_panel.h"

#include "application/command_start.h"
#include "application/key_codes.h"
#include "print/int_conversion.h"
#include "print/print_geometry.h"

namespace pixalune {

namespace {

// Margin ceilings in millimetres; larger entries are corrected in the field and refused.
constexpr std::int32_t kMaxMarginLeftMm = 150;
constexpr std::int32_t kMaxMarginTopMm = 250;

}  // namespace

PrintPanel::PrintPanel(Platform& platform, LanguageState& language, CaptureFlow& capture,
                       MainWindowView& mainWindow, PrintPanelView& view)
    : platform_(platform), language_(language), capture_(capture), main_(mainWindow), view_(view)
{
}

void PrintPanel::onPrintSettingsClicked()
{
    beginCommand(language_, main_);
    view_.setPrintPanelVisible(true);
    view_.setCommandButtonsEnabled(false);
    view_.setLanguageButtonVisible(false);
    rememberFieldTexts();
    view_.scrollToOrigin();
    view_.showPrinterName(platform_.printer().printerName());
}

void PrintPanel::onPrinterClicked()
{
    platform_.dialogs().runPrinterSetup();
    view_.showPrinterName(platform_.printer().printerName());
    view_.focusPrintPanelOkButton();
}

void PrintPanel::onOkClicked()
{
    // Stored even when a margin below is refused and the method returns early.
    settings_.pageWidthPx = platform_.printer().printableWidth();
    // A refused margin returns before the zoom is read, leaving the panel open and the buttons
    // disabled.
    if (!readMargin(PrintField::LeftMargin, settings_.leftMarginMm, kMaxMarginLeftMm)) return;
    // Left is checked first, so a refused top margin still leaves the new left value stored.
    if (!readMargin(PrintField::TopMargin, settings_.topMarginMm, kMaxMarginTopMm)) return;
    // Divided in extended precision, then stored as a double.
    settings_.scale =
        static_cast<double>(static_cast<long double>(StrToInt(view_.fieldText(PrintField::Zoom))) / 100.0L);

    rememberFieldTexts();
    view_.setPrintPanelVisible(false);
    view_.setCommandButtonsEnabled(true);
    view_.setLanguageButtonVisible(true);
    view_.focusPrintButton();
}

// Above `maximum`, the field shows the maximum, selected, with a beep; the value
// read stays stored until the next accepted OK.
bool PrintPanel::readMargin(PrintField field, std::int32_t& stored, std::int32_t maximum)
{
    stored = StrToInt(view_.fieldText(field));
    // Example: 200 against the left maximum of 150 fails; 150 passes, as does any negative value.
    if (stored <= maximum) return true;
    view_.setFieldText(field, std::to_string(maximum));
    platform_.process().beep();
    view_.selectField(field);
    return false;
}

void PrintPanel::rememberFieldTexts()
{
    // Texts are kept rather than numbers, so Escape puts back exactly what was typed.
    settings_.leftMarginText = view_.fieldText(PrintField::LeftMargin);
    settings_.topMarginText = view_.fieldText(PrintField::TopMargin);
    settings_.zoomText = view_.fieldText(PrintField::Zoom);
}

void PrintPanel::onKey(int key)
{
    if (key == kEscape) onEscape();
}

void PrintPanel::onEscape()
{
    main_.hideHelpPanel();
    main_.hideAboutPanel();
    view_.setPrintPanelVisible(false);
    view_.setFieldText(PrintField::LeftMargin, settings_.leftMarginText);
    view_.setFieldText(PrintField::TopMargin, settings_.topMarginText);
    view_.setFieldText(PrintField::Zoom, settings_.zoomText);
    view_.setCommandButtonsEnabled(true);
    view_.setLanguageButtonVisible(true);
}

void PrintPanel::onPrintClicked()
{
    beginCommand(language_, main_);
    Printer& printer = platform_.printer();
    const int dpiX = printer.dpiX();
    const int dpiY = printer.dpiY();
    settings_.pageWidthPx = printer.printableWidth();

    // Every print re-reads the three fields, so it uses what they show.
    onOkClicked();
    // Each margin uses its own axis: left with the horizontal resolution, top with the vertical.
    settings_.leftMarginPx = marginToPrinterPixels(settings_.leftMarginMm, dpiX);
    settings_.topMarginPx = marginToPrinterPixels(settings_.topMarginMm, dpiY);

    // With no held capture on the clipboard nothing prints, yet the focus still moves.
    if (capture_.heldImageReady()) printHeldImage();
    main_.focusMinimizeButton();
}

void PrintPanel::printHeldImage()
{
    const Bitmap& picture = main_.heldPicture();
    Screen& screen = platform_.screen();
    // The geometry is settled before the job starts, so that settings beyond what a
    // page coordinate can hold refuse the print instead of sending it.
    const PrintSize size =
        printSize({settings_.pageWidthPx, settings_.scale, picture.width(), picture.height(), screen.width(), screen.height()});
    const Rect target = printRect(settings_.leftMarginPx, settings_.topMarginPx, size);
    Printer& printer = platform_.printer();
    printer.beginJob();
    // A failed draw aborts the started job before rethrowing; endJob runs only after a successful
    // draw.
    try {
        printer.drawBitmap(picture, target);
    } catch (...) {
        printer.abortJob();
        throw;
    }
    printer.endJob();
}

}  // namespace pixalune

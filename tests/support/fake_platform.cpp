#include "support/fake_platform.h"

#include <algorithm>

#include "errors/errors.h"

namespace pixalune {

void FakePrinter::requirePrinter() const
{
    if (!hasDefaultPrinter) throw EPrinter::noDefaultPrinter();
}

std::string FakePrinter::printerName()
{
    requirePrinter();
    return entry;
}

int FakePrinter::dpiX() { requirePrinter(); return resolutionX; }
int FakePrinter::dpiY() { requirePrinter(); return resolutionY; }
int FakePrinter::printableWidth() { requirePrinter(); return pageWidth; }

void FakePrinter::beginJob()
{
    requirePrinter();
    jobs.push_back({});
}

void FakePrinter::drawBitmap(const Bitmap& bitmap, const Rect& target)
{
    if (failDrawing) throw Exception("drawing failed");
    jobs.back().drawings.emplace_back(bitmap, target);
}

void FakePrinter::endJob() { jobs.back().ended = true; }
void FakePrinter::abortJob() { jobs.back().aborted = true; }

FakePlatform::FakePlatform() : screenPixels(640, 480, PixelFormat::Bgrx32) {}

bool FakePlatform::acquireInstanceLock(const std::string&) { return !otherInstanceRunning; }

void FakePlatform::processMessages()
{
    ++processMessagesCalls;
    while (!pendingEvents.empty()) {
        auto event = std::move(pendingEvents.front());
        pendingEvents.pop_front();
        event();
    }
}

Bitmap FakePlatform::grab(const Rect& area)
{
    if (onGrab) onGrab(area);
    Bitmap into(std::max(area.right - area.left, 0), std::max(area.bottom - area.top, 0), screenPixels.format());
    for (int row = 0; row < into.height(); ++row)
        for (int col = 0; col < into.width(); ++col) {
            const int sx = area.left + col, sy = area.top + row;
            const bool inside = sx >= 0 && sy >= 0 && sx < screenPixels.width() && sy < screenPixels.height();
            into.setPixel(col, row, inside ? screenPixels.pixel(sx, sy) : Rgb{});
        }
    into.changed();
    return into;
}

void FakePlatform::setBitmap(const Bitmap& bitmap)
{
    if (clipboardLocked) throw EClipboardException();
    clipboardPicture = bitmap;
    clipboardHas = true;
    ++clipboardSets;
}

Bitmap FakePlatform::bitmap()
{
    if (clipboardLocked) throw EClipboardException();
    if (!clipboardHas) throw EInvalidGraphic::unsupportedClipboardFormat();
    return clipboardPicture;
}

void FakePlatform::clear()
{
    if (clipboardLocked) throw EClipboardException();
    clipboardHas = false;
    clipboardPicture = Bitmap();
}

void FakePlatform::registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                          std::function<void(CaptureCommand)> refused)
{
    calls.push_back("registerCaptureHotkeys");
    hotkeyReceiver = std::move(receiver);
    hotkeysRegistered = true;
    if (printHeldElsewhere && refused) refused(CaptureCommand::Screen);
    if (altPrintHeldElsewhere && refused) refused(CaptureCommand::Window);
}

void FakePlatform::unregisterCaptureHotkeys()
{
    calls.push_back("unregisterCaptureHotkeys");
    hotkeyReceiver = nullptr;
    hotkeysRegistered = false;
}

void FakePlatform::showIcon(const std::string& toolTip, TrayReceiver receiver)
{
    trayReceiver = std::move(receiver);
    if (onTrayAdd) onTrayAdd();
    trayShown = true;
    trayTip = toolTip;
    ++trayAdds;
}

void FakePlatform::removeIcon()
{
    trayShown = false;
    ++trayRemoves;
}

MessageAnswer FakePlatform::showMessage(const std::string& text, MessageKind kind, MessageButtons buttons)
{
    shownDialogs.push_back({text, kind, buttons});
    if (onDialog) onDialog(shownDialogs.back());
    if (dialogAnswerer) return dialogAnswerer(ShownDialog(shownDialogs.back()));
    if (!dialogAnswers.empty()) {
        MessageAnswer r = dialogAnswers.front();
        dialogAnswers.pop_front();
        return r;
    }
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

bool FakePlatform::runSaveDialog(SaveDialogSettings& settings)
{
    ++saveDialogRuns;
    return saveDialogScript ? saveDialogScript(settings) : false;
}

void FakePlatform::runPrinterSetup()
{
    ++printerSetupRuns;
    if (printerSetupScript) printerSetupScript();
}

}  // namespace pixalune

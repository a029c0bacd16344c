// The printer: the default CUPS queue, or the one chosen in the print setup
// dialog, through QPrinter. One painter per job, ended on every way out.
#pragma once

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>
#include <memory>

#include "i18n/language.h"
#include "platform/printer.h"

namespace pixalune {

class QtPrinter final : public Printer {
public:
    ~QtPrinter() override;

    // The queue's own name: CUPS lists queues by name, without a port beside it.
    std::string printerName() override;
    // Device pixels: the painter's coordinates on the page.
    int dpiX() override;
    int dpiY() override;
    // The printable width; the painter's origin is the printable area's top-left corner.
    int printableWidth() override;

    void beginJob() override;
    void drawBitmap(const Bitmap& bitmap, const Rect& target) override;
    void endJob() override;
    // Qt's CUPS engine cannot cancel a job once begun: abort() is asked for, and
    // ending the painter then closes the job with what was drawn so far. Never throws.
    void abortJob() override;

    // The system's print setup dialog, modal to `owner` alone (the whole program without one).
    void runSetupDialog(QWidget* owner);
    // The setup dialog's own texts (its title and accept button) follow the interface.
    void setLanguage(Language language) { language_ = language; }

private:
    static std::unique_ptr<QPrinter> newPrinter(const QPrinterInfo& info);
    QPrinter& current();
    QPrinter& printerForDialog();

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    bool chosenByUser_ = false;
    Language language_ = Language::French;
};

}  // namespace pixalune

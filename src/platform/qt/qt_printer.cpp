#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRectF>
#include <cmath>
#include <memory>

#include "errors/errors.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/bitmap_image.h"

namespace pixalune {

namespace {

// The printer facility's message when a job cannot be started or finished.
EPrinter invalidPrinter() { return EPrinter("L'imprimante sélectionnée n'est pas correcte"); }

// The dialog chooses a printer and prints nothing: its accept button says so,
// in place of the print dialog's own "Print".
void nameTheChoice(QPrintDialog& dialog, Language language)
{
    const bool french = language == Language::French;
    dialog.setWindowTitle(french ? QStringLiteral("Configuration de l'impression") : QStringLiteral("Print Setup"));
    for (auto* buttons : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* accept = buttons->button(QDialogButtonBox::Ok))
            accept->setText(french ? QStringLiteral("Choisir l'imprimante") : QStringLiteral("Choose the printer"));
}

}  // namespace

QtPrinter::~QtPrinter() { abortJob(); }

std::string QtPrinter::printerName() { return current().printerName().toStdString(); }

int QtPrinter::dpiX() { return current().logicalDpiX(); }
int QtPrinter::dpiY() { return current().logicalDpiY(); }

int QtPrinter::printableWidth() { return current().width(); }

void QtPrinter::beginJob()
{
    QPrinter& printer = current();
    if (painter_) throw invalidPrinter();
    printer.setDocName(QString());
    printer.setCopyCount(1);
    printer.setFromTo(0, 0);
    printer.setPrintRange(QPrinter::AllPages);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer)) throw invalidPrinter();
    // The job carries the captured pixels themselves: without this hint Qt's PDF
    // engine embeds pictures as JPEG, and a screenshot of text prints blurred.
    painter->setRenderHint(QPainter::LosslessImageRendering);
    painter_ = std::move(painter);
}

void QtPrinter::drawBitmap(const Bitmap& bitmap, const Rect& target)
{
    if (!painter_) throw invalidPrinter();
    // Widths and heights as doubles: right - left may not fit 32 bits.
    const double width = static_cast<double>(target.right) - target.left;
    const double height = static_cast<double>(target.bottom) - target.top;
    if (bitmap.empty() || width == 0 || height == 0) return;
    // A negative extent mirrors the picture, as a stretch onto a device does;
    // QPainter would otherwise draw it unscaled.
    painter_->save();
    painter_->translate(target.left, target.top);
    painter_->scale(width < 0 ? -1.0 : 1.0, height < 0 ? -1.0 : 1.0);
    painter_->drawImage(QRectF(0, 0, std::fabs(width), std::fabs(height)), toQImage(bitmap));
    painter_->restore();
}

void QtPrinter::endJob()
{
    if (!painter_) throw invalidPrinter();
    std::unique_ptr<QPainter> painter = std::move(painter_);
    if (!painter->end()) throw invalidPrinter();
}

void QtPrinter::abortJob()
{
    if (!painter_) return;
    std::unique_ptr<QPainter> painter = std::move(painter_);
    if (printer_) printer_->abort();
    if (painter->isActive()) painter->end();
}

void QtPrinter::runSetupDialog(QWidget* owner)
{
    if (painter_) return;
    QPrinter& printer = printerForDialog();
    QPrintDialog dialog(&printer, owner ? owner : QApplication::activeWindow());
    // Modal to its owner alone: tray clicks and hotkeys are handled while it is open.
    dialog.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // Printer choice and its properties only: no file output, no page range.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    nameTheChoice(dialog, language_);
    if (dialog.exec() == QDialog::Accepted && printer.outputFormat() == QPrinter::NativeFormat &&
        !printer.printerName().isEmpty())
        chosenByUser_ = true;
    // One job of one page, whatever the dialog offered.
    printer.setCopyCount(1);
}

// The page's printable area is what the device can print: Qt's own default
// margins are dropped, so that the origin and the width are the device's.
std::unique_ptr<QPrinter> QtPrinter::newPrinter(const QPrinterInfo& info)
{
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // The queue's own default paper: Qt keeps the paper of the locale whenever the
    // queue supports it too, where the print dialog takes the queue's.
    const QPageSize paper = info.defaultPageSize();
    if (paper.isValid()) printer->setPageSize(paper);
    QPageLayout layout = printer->pageLayout();
    layout.setMargins(layout.minimumMargins());
    printer->setPageLayout(layout);
    return printer;
}

// The chosen printer while it still exists, else the system's default queue.
QPrinter& QtPrinter::current()
{
    if (painter_) return *printer_;  // a job keeps its printer to the end
    if (chosenByUser_ && printer_ && QPrinterInfo::printerInfo(printer_->printerName()).isNull())
        chosenByUser_ = false;
    if (!chosenByUser_) {
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        if (defaultPrinter.isNull()) {
            printer_.reset();
            throw EPrinter::noDefaultPrinter();
        }
        if (!printer_ || printer_->printerName() != defaultPrinter.printerName())
            printer_ = newPrinter(defaultPrinter);
    }
    return *printer_;
}

// The dialog also opens when no default is set, so that a queue can be chosen.
QPrinter& QtPrinter::printerForDialog()
{
    try {
        return current();
    } catch (const EPrinter&) {
        const QList<QPrinterInfo> available = QPrinterInfo::availablePrinters();
        printer_ = available.isEmpty() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                       : newPrinter(available.first());
        return *printer_;
    }
}

}  // namespace pixalune

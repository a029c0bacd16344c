#include "platform/qt/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>

#include "platform/qt/qt_save_dialog.h"

namespace pixalune {

namespace {

// Qt's shared pixmap cache takes nothing while it lives: with no room, an insertion
// fails and Qt forgets the name at once. Its former room comes back afterwards.
class PixmapCacheOff {
public:
    PixmapCacheOff() : limit_(QPixmapCache::cacheLimit()) { QPixmapCache::setCacheLimit(0); }
    ~PixmapCacheOff() { QPixmapCache::setCacheLimit(limit_); }
    PixmapCacheOff(const PixmapCacheOff&) = delete;
    PixmapCacheOff& operator=(const PixmapCacheOff&) = delete;

private:
    int limit_;
};

QString dialogTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QStringLiteral("Information");
    case MessageKind::Error: return QStringLiteral("Erreur");
    case MessageKind::Warning: return QStringLiteral("Avertissement");
    case MessageKind::Confirmation: return QStringLiteral("Confirmation");
    }
    return {};
}

QMessageBox::Icon dialogIcon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The box settles its size only when shown; it is centred on the screen then.
class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox(QWidget* owner, const QRect& screen) : QMessageBox(owner), screen_(screen) {}

    // The box's own window, made before it shows. Not through winId(): on a window
    // with a parent, that would turn every child of the owner into a native window.
    void makeWindow() { create(); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (!screen_.isEmpty()) move(screen_.center() - QPoint(width() / 2, height() / 2));
    }

private:
    QRect screen_;
};

}  // namespace

QtDialogs::QtDialogs(QtPrinter& printer, std::function<QRect()> screenArea,
                     std::function<void(QWidget&, const QString&)> announceText)
    : printer_(printer), screenArea_(std::move(screenArea)), announceText_(std::move(announceText))
{
}

void QtDialogs::returnFocusToOwner()
{
    QWidget* owner = owner_;
    if (!owner || !owner->isVisible()) return;
    owner->raise();
    owner->activateWindow();
}

MessageAnswer QtDialogs::showMessage(const std::string& text, MessageKind kind, MessageButtons buttons)
{
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    CentredMessageBox box(owner_, screenArea_ ? screenArea_() : QRect());
    // Modal to its owner alone: tray clicks and hotkeys are handled while it is open.
    box.setWindowModality(owner_ ? Qt::WindowModal : Qt::ApplicationModal);
    box.setWindowTitle(dialogTitle(kind));
    box.setIcon(dialogIcon(kind));
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);

    const bool yesNo = buttons == MessageButtons::YesNo;
    QPushButton* yes = yesNo ? box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole) : nullptr;
    QPushButton* no = yesNo ? box.addButton(QStringLiteral("&Non"), QMessageBox::NoRole) : nullptr;
    QPushButton* ok = yesNo ? nullptr : box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(yes ? yes : ok);
    box.setEscapeButton(no ? no : ok);

    if (announceText_) {
        box.makeWindow();
        announceText_(box, shown);
    }
    box.exec();
    returnFocusToOwner();

    QAbstractButton* pressed = box.clickedButton();
    if (pressed && pressed == yes) return MessageAnswer::Yes;
    if (pressed && pressed == no) return MessageAnswer::No;
    if (pressed && pressed == ok) return MessageAnswer::Ok;
    // Closed by the window manager: the escape answer.
    return no ? MessageAnswer::No : MessageAnswer::Ok;
}

bool QtDialogs::runSaveDialog(SaveDialogSettings& settings)
{
    // Each dialog draws its icons from pixmaps of its own, under names Qt's shared
    // pixmap cache has never seen: the cache would keep every name (and the pixmaps,
    // until emptied) over hundreds of saves, a few kilobytes more at each. The dialog
    // draws without it.
    const PixmapCacheOff noCache;
    QFileDialog dialog(owner_ ? owner_.data() : QApplication::activeWindow());
    // Modal to its owner alone: tray clicks and hotkeys are handled while it is open.
    dialog.setWindowModality(owner_ ? Qt::WindowModal : Qt::ApplicationModal);
    configureSaveDialog(dialog, settings);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    returnFocusToOwner();
    if (accepted) readSaveDialog(dialog, settings);
    return accepted;
}

void QtDialogs::runPrinterSetup()
{
    printer_.runSetupDialog(owner_);
    returnFocusToOwner();
}

}  // namespace pixalune

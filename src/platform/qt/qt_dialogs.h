// The program's modal dialogs through Qt Widgets: the message box with the
// program's French titles and buttons, the save dialog and the print setup.
// They belong to an owner window (the main window) and block it alone, so that
// the tray icon and the overlay still answer while one is open; without an
// owner a dialog blocks the whole program.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/dialogs.h"
#include "platform/qt/qt_printer.h"

namespace pixalune {

class QtDialogs final : public Dialogs {
public:
    // `screenArea` gives the rectangle message boxes are centred on, in Qt's window
    // coordinates; `announceText`, when given, is told each box's text before it
    // shows, for tools outside the program to read it: the box's own window exists
    // by then (QWidget::windowHandle()).
    QtDialogs(QtPrinter& printer, std::function<QRect()> screenArea,
              std::function<void(QWidget& box, const QString& text)> announceText = {});

    MessageAnswer showMessage(const std::string& text, MessageKind kind, MessageButtons buttons) override;
    bool runSaveDialog(SaveDialogSettings& settings) override;
    void runPrinterSetup() override;

    void setOwner(QWidget* owner) { owner_ = owner; }
    QWidget* owner() const { return owner_; }

private:
    // Gives the keyboard back to the owner once a dialog has closed, as the system
    // does for a window whose modal dialog ends: the window manager may not (it
    // passes over windows kept out of the taskbar).
    void returnFocusToOwner();

    QtPrinter& printer_;
    std::function<QRect()> screenArea_;
    std::function<void(QWidget&, const QString&)> announceText_;
    QPointer<QWidget> owner_;
};

}  // namespace pixalune

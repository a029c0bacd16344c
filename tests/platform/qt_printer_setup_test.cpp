// The printer setup dialog's own texts, read while it is open on the offscreen platform.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/qt/qt_printer.h"

namespace pixalune {
namespace {

struct SetupDialogTexts {
    QString title, accept;
};

// Opens the dialog, reads its title and accept button, then cancels it.
SetupDialogTexts textsOfTheSetupDialog(QtPrinter& printer)
{
    SetupDialogTexts seen;
    QTimer reader;
    reader.setInterval(20);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen.title = dialog->windowTitle();
        for (auto* buttons : dialog->findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) seen.accept = ok->text();
        dialog->reject();
    });
    reader.start();
    printer.runSetupDialog(nullptr);
    return seen;
}

// The dialog chooses a printer: its accept button never says it prints.
TEST(PrinterSetupDialog, TitleAndAcceptButton_FollowTheInterfaceLanguage)
{
    const struct {
        Language language;
        SetupDialogTexts expected;
    } cases[] = {
        {Language::French, {"Configuration de l'impression", "Choisir l'imprimante"}},
        {Language::English, {"Print Setup", "Choose the printer"}},
    };
    QtPrinter printer;
    for (const auto& c : cases) {
        printer.setLanguage(c.language);
        const SetupDialogTexts seen = textsOfTheSetupDialog(printer);
        EXPECT_EQ(seen.title, c.expected.title);
        EXPECT_EQ(seen.accept, c.expected.accept);
    }
}

}  // namespace
}  // namespace pixalune

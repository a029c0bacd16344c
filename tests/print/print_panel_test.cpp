// The print settings panel on the fake platform: opening, OK with its bounds and
// conversion errors, Escape, the printer choice.
#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include <QTest>
#include <string>
#include <vector>

#include "support/window_fixture.h"

namespace pixalune {
namespace {

using testing::WindowFixture;

// Records the order in which the command buttons change their enabled state.
class EnableRecorder : public QObject {
public:
    std::vector<std::string> changes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            auto* w = static_cast<QWidget*>(watched);
            changes.push_back(w->objectName().toStdString() + (w->isEnabled() ? "+" : "-"));
        }
        return false;
    }
};

class PrintPanel : public WindowFixture {
protected:
    void setFields(const char* left, const char* top, const char* zoom)
    {
        window->leftMarginEdit->setText(left);
        window->topMarginEdit->setText(top);
        window->zoomEdit->setText(zoom);
    }
    std::string text(ClickLineEdit* e) { return e->text().toStdString(); }

    void showActive()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    bool panelOpen() { return !window->printSettingsPanel->isHidden(); }
    bool buttonsAll(bool enabled)
    {
        for (auto* b : window->commandButtons())
            if (b->isEnabled() != enabled) return false;
        return true;
    }
    void expectClosed()
    {
        EXPECT_FALSE(panelOpen());
        EXPECT_TRUE(buttonsAll(true));
        EXPECT_FALSE(window->languageButton->isHidden());
    }
    void expectOpen()
    {
        EXPECT_TRUE(panelOpen());
        EXPECT_TRUE(buttonsAll(false));
        EXPECT_TRUE(window->languageButton->isHidden());
    }
    // A handler as the program runs it: an escaping error goes to the error handler.
    void run(void (MainWindow::*handler)()) { window->guarded([&] { (window.get()->*handler)(); }); }
    std::vector<std::string> dialogTexts()
    {
        std::vector<std::string> texts;
        for (const auto& d : fake.shownDialogs) texts.push_back(d.text);
        return texts;
    }
};

TEST_F(PrintPanel, StartsClosedWithTheDesignTextsSaved)
{
    expectClosed();
    EXPECT_EQ(text(window->leftMarginEdit), "10");
    EXPECT_EQ(text(window->topMarginEdit), "10");
    EXPECT_EQ(text(window->zoomEdit), "100");
    EXPECT_EQ(window->printSettings().leftMarginText, "10");
    EXPECT_EQ(window->printSettings().topMarginText, "10");
    EXPECT_EQ(window->printSettings().zoomText, "100");
}

TEST_F(PrintPanel, Opening_ShowsPanelDisablesCommandsHidesLanguageAndNamesThePrinter)
{
    fake.fakePrinter.entry = "Bureau-couleur";
    window->helpPanel->show();
    window->aboutPanel->show();
    window->language().switchedLast = true;
    setFields("12", "34", "56");  // what the fields hold when the panel opens

    run(&MainWindow::onPrintSettingsClicked);

    expectOpen();
    EXPECT_TRUE(window->helpPanel->isHidden());
    EXPECT_TRUE(window->aboutPanel->isHidden());
    EXPECT_FALSE(window->language().switchedLast);
    EXPECT_EQ(window->printerName->caption().toStdString(), "Bureau-couleur");
    EXPECT_EQ(window->printSettings().leftMarginText, "12");
    EXPECT_EQ(window->printSettings().topMarginText, "34");
    EXPECT_EQ(window->printSettings().zoomText, "56");
    EXPECT_EQ(window->scrollBox->verticalScrollBar()->value(), 0);
    EXPECT_EQ(window->scrollBox->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(fake.shownDialogs.empty());
}

TEST_F(PrintPanel, CommandButtonsChangeInTheirOrder_WhenOpenedAndAccepted)
{
    EnableRecorder recorder;
    for (auto* b : window->commandButtons()) b->installEventFilter(&recorder);

    run(&MainWindow::onPrintSettingsClicked);
    run(&MainWindow::onPrintSettingsAccepted);

    const std::vector<std::string> expected = {
        "BBSelection-", "BBinverse-", "BBconfig-", "BBimpr-", "BBenregistrer-", "BBReduire-",
        "BBSelection+", "BBinverse+", "BBconfig+", "BBimpr+", "BBenregistrer+", "BBReduire+"};
    EXPECT_EQ(recorder.changes, expected);
}

TEST_F(PrintPanel, Accepting_StoresValuesSavesTextsClosesAndFocusesPrint)
{
    showActive();
    fake.fakePrinter.pageWidth = 3300;
    run(&MainWindow::onPrintSettingsClicked);
    setFields("-20", "250", "0");

    run(&MainWindow::onPrintSettingsAccepted);

    expectClosed();
    EXPECT_EQ(window->printSettings().pageWidthPx, 3300);
    EXPECT_EQ(window->printSettings().leftMarginMm, -20);
    EXPECT_EQ(window->printSettings().topMarginMm, 250);
    EXPECT_EQ(window->printSettings().scale, 0.0);
    EXPECT_EQ(window->printSettings().leftMarginText, "-20");
    EXPECT_EQ(window->printSettings().topMarginText, "250");
    EXPECT_EQ(window->printSettings().zoomText, "0");
    EXPECT_EQ(QApplication::focusWidget(), window->printButton);
    EXPECT_EQ(fake.beeps, 0);
}

TEST_F(PrintPanel, Accepting_ReadsEveryIntegerFormAndStoresTheZoomAsAFraction)
{
    run(&MainWindow::onPrintSettingsClicked);
    setFields(" 12", "$FA", "0x1F4");
    run(&MainWindow::onPrintSettingsAccepted);
    expectClosed();
    EXPECT_EQ(window->printSettings().leftMarginMm, 12);
    EXPECT_EQ(window->printSettings().topMarginMm, 250);
    EXPECT_EQ(window->printSettings().scale, 5.0);
    // The saved texts are the typed ones, not a normalised form.
    EXPECT_EQ(window->printSettings().leftMarginText, " 12");
}

struct BoundCase {
    const char* left;
    const char* top;
    ClickLineEdit* MainWindow::*rejectedField;  // nullptr: accepted
    const char* fieldAfter;
    std::int32_t leftMm, topMm;              // run state after the OK
};

class PrintPanelBounds : public PrintPanel, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(PrintPanelBounds, RejectsMarginsAboveTheirBoundStrictly)
{
    const BoundCase& c = GetParam();
    showActive();
    window->printSettings().topMarginMm = 77;   // from an earlier OK
    window->printSettings().scale = 3.0;
    run(&MainWindow::onPrintSettingsClicked);
    setFields(c.left, c.top, "100");

    run(&MainWindow::onPrintSettingsAccepted);

    EXPECT_EQ(window->printSettings().leftMarginMm, c.leftMm);
    EXPECT_EQ(window->printSettings().topMarginMm, c.topMm);
    if (c.rejectedField) {
        ClickLineEdit* field = window.get()->*c.rejectedField;
        expectOpen();
        EXPECT_EQ(text(field), c.fieldAfter);
        EXPECT_EQ(fake.beeps, 1);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->selectedText().toStdString(), c.fieldAfter);
        EXPECT_EQ(window->printSettings().scale, 3.0);
        EXPECT_EQ(window->printSettings().leftMarginText, "10");  // still the texts of the opening
    } else {
        expectClosed();
        EXPECT_EQ(fake.beeps, 0);
        EXPECT_EQ(window->printSettings().scale, 1.0);
    }
    EXPECT_TRUE(fake.shownDialogs.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Margins, PrintPanelBounds,
    ::testing::Values(BoundCase{"150", "250", nullptr, "", 150, 250},
                      BoundCase{"151", "10", &MainWindow::leftMarginEdit, "150", 151, 77},
                      BoundCase{"151", "9999", &MainWindow::leftMarginEdit, "150", 151, 77},
                      BoundCase{"10", "251", &MainWindow::topMarginEdit, "250", 10, 251},
                      BoundCase{"2147483647", "10", &MainWindow::leftMarginEdit, "150", 2147483647, 77},
                      BoundCase{"-2147483648", "-5", nullptr, "", -2147483648, -5},
                      BoundCase{"$96", "$FA", nullptr, "", 150, 250},
                      BoundCase{"$97", "0", &MainWindow::leftMarginEdit, "150", 151, 77}));

struct ConversionErrorCase {
    const char* left;
    const char* top;
    const char* zoom;
    const char* message;
    std::int32_t leftMm, topMm;
};

class PrintPanelConversion : public PrintPanel, public ::testing::WithParamInterface<ConversionErrorCase> {};

TEST_P(PrintPanelConversion, ReportsTheTextAndLeavesThePanelOpen)
{
    const ConversionErrorCase& c = GetParam();
    window->printSettings().leftMarginMm = 5;
    window->printSettings().topMarginMm = 6;
    window->printSettings().scale = 0.5;
    run(&MainWindow::onPrintSettingsClicked);
    setFields(c.left, c.top, c.zoom);

    run(&MainWindow::onPrintSettingsAccepted);

    ASSERT_EQ(dialogTexts(), std::vector<std::string>{c.message});
    expectOpen();
    EXPECT_EQ(window->printSettings().leftMarginMm, c.leftMm);
    EXPECT_EQ(window->printSettings().topMarginMm, c.topMm);
    EXPECT_EQ(window->printSettings().scale, 0.5);
    EXPECT_EQ(window->printSettings().leftMarginText, "10");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PrintPanelConversion,
    ::testing::Values(
        ConversionErrorCase{"12 ", "10", "100", "'12 ' n'est pas une valeur entière correcte", 5, 6},
        ConversionErrorCase{"", "10", "100", "'' n'est pas une valeur entière correcte", 5, 6},
        ConversionErrorCase{"20", "12ab", "100", "'12ab' n'est pas une valeur entière correcte", 20, 6},
        ConversionErrorCase{"20", "30", "2147483648", "'2147483648' n'est pas une valeur entière correcte", 20, 30},
        ConversionErrorCase{"20", "30", "-$10", "'-$10' n'est pas une valeur entière correcte", 20, 30}));

TEST_F(PrintPanel, Escape_RestoresTheOpeningTextsButNotTheStoredValues)
{
    run(&MainWindow::onPrintSettingsClicked);
    window->leftMarginEdit->setText("151");
    run(&MainWindow::onPrintSettingsAccepted);
    ASSERT_EQ(text(window->leftMarginEdit), "150");
    window->zoomEdit->setText("300");

    window->onKey(Qt::Key_Escape);

    expectClosed();
    EXPECT_EQ(text(window->leftMarginEdit), "10");
    EXPECT_EQ(text(window->topMarginEdit), "10");
    EXPECT_EQ(text(window->zoomEdit), "100");
    EXPECT_EQ(window->printSettings().leftMarginMm, 151);
}

TEST_F(PrintPanel, Escape_WithThePanelClosed_OnlyClosesHelpAndAbout)
{
    window->helpPanel->show();
    window->aboutPanel->show();
    window->printSettings().leftMarginMm = 42;

    window->onKey(Qt::Key_Escape);

    EXPECT_TRUE(window->helpPanel->isHidden());
    EXPECT_TRUE(window->aboutPanel->isHidden());
    expectClosed();
    EXPECT_EQ(text(window->leftMarginEdit), "10");
    EXPECT_EQ(window->printSettings().leftMarginMm, 42);
}

TEST_F(PrintPanel, OtherKeysLeaveThePanelOpen)
{
    run(&MainWindow::onPrintSettingsClicked);
    window->onKey(Qt::Key_Return);
    window->onKey(Qt::Key_A);
    expectOpen();
}

TEST_F(PrintPanel, ClickingAFieldSelectsItsWholeText)
{
    for (ClickLineEdit* field : {window->leftMarginEdit, window->topMarginEdit, window->zoomEdit}) {
        field->setText("1234");
        field->deselect();
        emit field->clicked();
        EXPECT_EQ(field->selectedText().toStdString(), "1234") << field->objectName().toStdString();
    }
}

TEST_F(PrintPanel, ChoosingThePrinter_ShowsTheNewCurrentPrinterAndFocusesOK)
{
    showActive();
    run(&MainWindow::onPrintSettingsClicked);
    fake.printerSetupScript = [&] { fake.fakePrinter.entry = "Atelier"; };

    run(&MainWindow::onPrinterClicked);

    EXPECT_EQ(fake.printerSetupRuns, 1);
    EXPECT_EQ(window->printerName->caption().toStdString(), "Atelier");
    EXPECT_EQ(QApplication::focusWidget(), window->printSettingsOkButton);
    expectOpen();
}

TEST_F(PrintPanel, CancellingThePrinterChoice_KeepsTheCurrentPrinter)
{
    showActive();
    fake.fakePrinter.entry = "Bureau";
    run(&MainWindow::onPrintSettingsClicked);
    fake.printerSetupScript = nullptr;  // the dialog is cancelled

    run(&MainWindow::onPrinterClicked);

    EXPECT_EQ(window->printerName->caption().toStdString(), "Bureau");
    EXPECT_EQ(QApplication::focusWidget(), window->printSettingsOkButton);
}

TEST_F(PrintPanel, OpeningWithoutAPrinter_ReportsItAfterOpeningAndEscapeCloses)
{
    fake.fakePrinter.hasDefaultPrinter = false;
    const QString before = window->printerName->caption();

    run(&MainWindow::onPrintSettingsClicked);

    EXPECT_EQ(dialogTexts(), std::vector<std::string>{"Aucune imprimante par défaut sélectionnée"});
    expectOpen();
    EXPECT_EQ(window->printerName->caption(), before);

    window->onKey(Qt::Key_Escape);
    expectClosed();
}

TEST_F(PrintPanel, AcceptingWithoutAPrinter_StoresNothingAndStaysOpen)
{
    run(&MainWindow::onPrintSettingsClicked);
    fake.fakePrinter.hasDefaultPrinter = false;
    setFields("20", "30", "40");

    run(&MainWindow::onPrintSettingsAccepted);

    EXPECT_EQ(dialogTexts(), std::vector<std::string>{"Aucune imprimante par défaut sélectionnée"});
    expectOpen();
    EXPECT_EQ(window->printSettings().leftMarginMm, 0);
    EXPECT_EQ(window->printSettings().topMarginMm, 0);
    EXPECT_EQ(window->printSettings().scale, 0.0);
    EXPECT_EQ(window->printSettings().pageWidthPx, 0);
}

}  // namespace
}  // namespace pixalune

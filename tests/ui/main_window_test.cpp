// The main window on the fake platform: controls, start-up layout, panel rule,
// painted background, wheel and showing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "support/capture_flow_scene.h"
#include "support/window_fixture.h"
#include "layout/layout.h"

namespace pixalune {
namespace {

using testing::WindowFixture;

QWidget* control(MainWindow& mainWindow, const char* name) { return mainWindow.findChild<QWidget*>(QString::fromLatin1(name)); }

TEST_F(WindowFixture, MainWindow_IsCreatedHiddenWithCaptionAndFixedSize)
{
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pixalune"));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(WindowFixture, MainWindow_ControlsCarryTheirFrenchDesignTexts)
{
    struct Case { QAbstractButton* button; const char* text; };
    const Case buttons[] = {
        {window->selectionButton, "Sélection"}, {window->invertButton, "Inverser"}, {window->printSettingsButton, "Configurer"},
        {window->printButton, "Imprimer"},       {window->saveButton, "Enregistrer"}, {window->minimizeButton, "Réduire"},
        {window->aboutButton, "©"},             {window->exitButton, "X"},                  {window->helpButton, "?"},
        {window->printerButton, "Imprimante"}, {window->printSettingsOkButton, "OK"},                 {window->languageButton, ""},
    };
    for (const Case& c : buttons) EXPECT_EQ(c.button->text(), QString::fromUtf8(c.text)) << c.text;
    struct LabelCase { ClickLabel* label; const char* text; };
    const LabelCase labels[] = {
        {window->keysTitle, "Touches clavier"}, {window->wholeScreenKeyLabel, "Tout l'écran: Impr"},
        {window->activeWindowKeyLabel, "Fenêtre active: Alt+Impr"}, {window->withCursorLabel, "avec curseur"},
        {window->aboutTitle, "Pixalune"}, {window->leftMarginLabel, "marge gauche (mm) :"},
        {window->topMarginLabel, "marge haute (mm) :"}, {window->zoomLabel, "agrandissement (%) :"},
    };
    for (const LabelCase& c : labels) EXPECT_EQ(c.label->caption(), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(window->captureGroup->title(), QStringLiteral(" Capture "));
    EXPECT_EQ(window->printGroup->title(), QStringLiteral(" Impression "));
    EXPECT_EQ(window->printSettingsBox->title(), QStringLiteral(" Configuration impression "));
    EXPECT_EQ(window->leftMarginEdit->text(), QStringLiteral("10"));
    EXPECT_EQ(window->topMarginEdit->text(), QStringLiteral("10"));
    EXPECT_EQ(window->zoomEdit->text(), QStringLiteral("100"));
    EXPECT_EQ(window->exitButton->toolTip(), QStringLiteral("Quitter"));
    EXPECT_EQ(window->exitButton->faceColor(), QColor(0xFF, 0, 0));
    EXPECT_EQ(window->selectionButton->faceColor(), QColor(0xDF, 0xEB, 0xFF));
    EXPECT_FALSE(window->withCursorCheck->isChecked());
    EXPECT_TRUE(window->withCursorCheck->text().isEmpty());
}

TEST_F(WindowFixture, MainWindow_PanelsAreHiddenAndTheBannerShownAtStart)
{
    EXPECT_TRUE(window->printSettingsPanel->isHidden());
    EXPECT_TRUE(window->aboutPanel->isHidden());
    EXPECT_TRUE(window->helpPanel->isHidden());
    EXPECT_FALSE(window->banner->isHidden());
    EXPECT_FALSE(window->heldImage->hasPicture());
}

TEST_F(WindowFixture, StartUp_SetsTheWindowsFirstState)
{
    EXPECT_EQ(window->captureFlow().state(), CaptureState::Idle);
    EXPECT_TRUE(window->captureFlow().firstShowPending());
    EXPECT_FALSE(window->language().switchedLast);
    EXPECT_EQ(window->language().code, "fr");
    EXPECT_EQ(window->language().existsText, " existe déjà.");
    EXPECT_EQ(window->language().overwriteText, "Voulez-vous le remplacer ?");
    EXPECT_EQ(window->language().noDotText, "Pas de point dans le nom, SVP,");
    EXPECT_EQ(window->language().onlyExtensionsText, "ni d'extension autre que jpg, bmp, gif ou png.");
    EXPECT_EQ(window->printSettings().leftMarginText, "10");
    EXPECT_EQ(window->printSettings().topMarginText, "10");
    EXPECT_EQ(window->printSettings().zoomText, "100");
}

// Every control whose size does not follow a text lands where the layout arithmetic says.
void expectLayout(MainWindow& mainWindow, int screenHeight)
{
    const WindowLayout layout = startupLayout(screenHeight);
    EXPECT_EQ(mainWindow.width(), layout.clientWidth);
    EXPECT_EQ(mainWindow.height(), layout.clientHeight);
    EXPECT_EQ(fontPoints(&mainWindow), layout.windowFontPoints);
    for (const ControlLayout& c : layout.controls) {
        QWidget* w = control(mainWindow, c.name.c_str());
        ASSERT_NE(w, nullptr) << c.name;
        if (findDesign(c.name)->sizesToText) {
            // keysTitle and the about panel's labels are placed again after scaling.
            if (c.name != "Label10" && findDesign(c.name)->parent != "PanelCopyright") {
                EXPECT_EQ(w->pos(), QPoint(c.geometry.left, c.geometry.top)) << c.name;
            }
        } else {
            EXPECT_EQ(w->geometry(), QRect(c.geometry.left, c.geometry.top, c.geometry.width, c.geometry.height))
                << c.name << " at " << screenHeight;
        }
        if (c.fontPoints) {
            EXPECT_EQ(fontPoints(w), c.fontPoints) << c.name << " at " << screenHeight;
        }
    }
}

TEST_F(WindowFixture, StartUp_ScalesAndPlacesControlsFor480)
{
    expectLayout(*window, 480);
    // 640 x 480: the 620 x 375 window scaled by 0.8 is 496 x 300, centred.
    EXPECT_EQ(window->pos(), QPoint(320 - 248, 240 - 150));
}

class TallScreen : public WindowFixture, public ::testing::WithParamInterface<QSize> {
protected:
    TallScreen()
    {
        screenWidth = GetParam().width();
        screenHeight = GetParam().height();
    }
};

TEST_P(TallScreen, StartUp_ScalesAndPlacesControls)
{
    expectLayout(*window, screenHeight);
}

INSTANTIATE_TEST_SUITE_P(Screens, TallScreen, ::testing::Values(QSize(800, 600), QSize(1366, 768), QSize(1920, 1080)));

// A window laid out for a large screen is laid out again when the screen shrinks,
// exactly as a start on the small screen would lay it out, and back again.
TEST_F(WindowFixture, ScreenSizeChange_LaysTheWindowOutAsAStartAtThatSizeWould)
{
    struct Step { int width, height; };
    for (const Step step : {Step{1920, 1080}, Step{800, 600}, Step{640, 480}, Step{1366, 768}}) {
        SCOPED_TRACE(step.height);
        fake.screenPixels = Bitmap(step.width, step.height, screenFormat);
        window->onScreenSizeChanged();
        expectLayout(*window, step.height);

        // Labels and the window's place too: compared with a window started at this size.
        MainWindow fresh(fake);
        fresh.startUp();
        EXPECT_EQ(window->pos(), fresh.pos());
        for (const ControlDesign& c : designControls()) {
            QWidget* w = control(*window, std::string(c.name).c_str());
            QWidget* twin = control(fresh, std::string(c.name).c_str());
            ASSERT_TRUE(w && twin) << c.name;
            EXPECT_EQ(w->geometry(), twin->geometry()) << c.name;
            EXPECT_EQ(fontPoints(w), fontPoints(twin)) << c.name;
        }
    }
}

TEST_F(WindowFixture, ScreenSizeChange_KeepsTheHeldImageAsItIs)
{
    Bitmap picture(300, 200, PixelFormat::Bgrx32);
    window->heldImage->setPicture(picture);
    const QRect held = window->heldImage->geometry();
    fake.screenPixels = Bitmap(1920, 1080, screenFormat);
    window->onScreenSizeChanged();
    EXPECT_EQ(window->heldImage->geometry(), held);
    EXPECT_EQ(window->heldImage->picture().width(), 300);
}

TEST_F(WindowFixture, StartUp_CentresTheKeysTitleInItsGroupBox)
{
    EXPECT_EQ(window->keysTitle->x(), window->captureGroup->width() / 2 - window->keysTitle->width() / 2);
    EXPECT_GT(window->keysTitle->width(), 0);
}

TEST_F(WindowFixture, Labels_SizeThemselvesToTheirTextWithCarriageReturnBreaks)
{
    ClickLabel* l = window->websiteLink;
    l->setCaption(QStringLiteral("one"));
    const QSize oneLine = l->size();
    l->setCaption(QStringLiteral("one\rone"));
    EXPECT_EQ(l->width(), oneLine.width());
    EXPECT_EQ(l->height(), 2 * oneLine.height());
    l->setCaption(QStringLiteral("one\r\rone"));
    EXPECT_EQ(l->height(), 3 * oneLine.height());
    l->setCaption(QStringLiteral("one one one"));
    EXPECT_GT(l->width(), oneLine.width());
    EXPECT_EQ(l->caption(), QStringLiteral("one one one"));
}

TEST_F(WindowFixture, PassiveControls_AreStackedBelowTheirSiblings)
{
    const auto& siblings = window->scrollContent->children();
    EXPECT_LT(siblings.indexOf(window->banner), siblings.indexOf(window->printSettingsPanel));
    EXPECT_LT(siblings.indexOf(window->heldImage), siblings.indexOf(window->printSettingsPanel));
    EXPECT_LT(siblings.indexOf(window->printSettingsPanel), siblings.indexOf(window->aboutPanel));
    EXPECT_LT(siblings.indexOf(window->aboutPanel), siblings.indexOf(window->helpPanel));
    const auto& top = window->children();
    EXPECT_LT(top.indexOf(window->iconPicture), top.indexOf(window->scrollBox));
    const auto& group = window->captureGroup->children();
    EXPECT_LT(group.indexOf(window->withCursorLabel), group.indexOf(window->withCursorCheck));
    EXPECT_LT(group.indexOf(window->keysRule), group.indexOf(window->selectionButton));
}

// ---- panel rule ---------------------------------------------------------------

struct RuleCase {
    const char* clicked;
    bool hidesAbout;
    bool hidesHelp;
};

class PanelRule : public WindowFixture, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(PanelRule, ClickOnControl_ClosesThePanelsTheRuleSays)
{
    const RuleCase c = GetParam();
    window->show();
    window->aboutPanel->show();
    window->helpPanel->show();
    QWidget* target = c.clicked == std::string("window") ? window.get() : control(*window, c.clicked);
    ASSERT_NE(target, nullptr);
    if (c.clicked == std::string("PanelCopyright") || c.clicked == std::string("Label1") ||
        c.clicked == std::string("Label2"))
        window->helpPanel->hide();  // the about panel has to be reachable to be clicked
    QPoint at(1, 1);
    if (c.clicked == std::string("window")) at = QPoint(window->width() - 3, 30);
    if (c.clicked == std::string("ScrollBox1")) {
        window->aboutPanel->hide();
        window->helpPanel->hide();
        window->banner->hide();
        window->aboutPanel->show();
        target = window->scrollContent;
        at = QPoint(2, window->scrollBox->height() - 8);
    }
    if (c.clicked == std::string("Label8")) at = QPoint(2, 3);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    EXPECT_EQ(window->aboutPanel->isHidden(), c.hidesAbout) << c.clicked;
    if (c.clicked != std::string("PanelCopyright") && c.clicked != std::string("Label1") &&
        c.clicked != std::string("Label2") && c.clicked != std::string("ScrollBox1")) {
        EXPECT_EQ(window->helpPanel->isHidden(), c.hidesHelp) << c.clicked;
    }
}

// The panel rule acts on the release that completes a click: a press dragged off
// the control before the button comes up closes nothing.
TEST_F(WindowFixture, PanelRule_ActsOnRelease_AndNotWhenThePressIsDraggedOff)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    struct Target { const char* name; QWidget* widget; QPoint at; };
    const Target targets[] = {
        {"window background", window.get(), QPoint(window->width() - 3, 30)},
        {"Panel2", window->commandPanel, QPoint(2, 2)},
        {"Image2", window->iconPicture, QPoint(2, 2)},
        {"GroupBox1", window->printGroup, QPoint(2, 2)},
        {"Label8", window->wholeScreenKeyLabel, QPoint(2, 3)},
        {"scroll box surface", window->scrollContent, QPoint(2, window->scrollBox->height() - 8)},
    };
    for (const Target& t : targets) {
        window->banner->hide();
        window->helpPanel->hide();
        window->aboutPanel->show();
        const QPoint away(-30, -30);
        QTest::mousePress(t.widget, Qt::LeftButton, {}, t.at);
        EXPECT_FALSE(window->aboutPanel->isHidden()) << t.name << ": closed on the press";
        QTest::mouseMove(t.widget, away);
        QTest::mouseRelease(t.widget, Qt::LeftButton, {}, away);
        EXPECT_FALSE(window->aboutPanel->isHidden()) << t.name << ": closed by a press dragged off";
        QTest::mouseClick(t.widget, Qt::LeftButton, {}, t.at);
        EXPECT_TRUE(window->aboutPanel->isHidden()) << t.name << ": a click closes it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, PanelRule,
    ::testing::Values(RuleCase{"window", true, true}, RuleCase{"ScrollBox1", true, true}, RuleCase{"Image1", true, true},
                      RuleCase{"Image2", true, true}, RuleCase{"Image3", true, true}, RuleCase{"Panel2", true, true},
                      RuleCase{"GroupBox1", true, true}, RuleCase{"GroupBox2", true, true},
                      RuleCase{"Label8", true, true}, RuleCase{"Label9", true, true},
                      RuleCase{"Label10", true, true}, RuleCase{"Label11", true, true},
                      RuleCase{"CheckBox1", false, false}, RuleCase{"Bevel1", false, false},
                      RuleCase{"RichEdit1", false, false}, RuleCase{"Label7", false, false}),
    [](const auto& info) { return std::string(info.param.clicked); });

TEST_F(WindowFixture, WithCursorCheckClick_TogglesAndLeavesTheAboutPanelOpen)
{
    window->show();
    window->aboutPanel->show();
    QTest::mouseClick(window->withCursorCheck, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_TRUE(window->withCursorCheck->isChecked());
    EXPECT_FALSE(window->aboutPanel->isHidden());
}

// ---- background ---------------------------------------------------------------------

TEST_F(WindowFixture, Painting_DrawsTheBlueGradientOverTheOuterHeight)
{
    window->show();
    const QImage shot = window->grab().toImage();
    const int outerHeight = window->frameGeometry().height();
    const int last = window->height() - 1;
    // Column 3 at the right edge lies outside every control.
    const int x = window->width() - 3;
    EXPECT_EQ(shot.pixelColor(x, 0), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(x, last), QColor(0, 0, mulDivRounded(outerHeight - last, 255, outerHeight)));
    EXPECT_EQ(shot.pixelColor(x, 100), QColor(0, 0, mulDivRounded(outerHeight - 100, 255, outerHeight)));
}

// ---- wheel -----------------------------------------------------------------------------

TEST_F(WindowFixture, Wheel_MovesTheScrollBox25PerNotchWithinItsRange)
{
    window->show();
    Bitmap big(300, 1000, PixelFormat::Bgrx32);
    window->heldImage->setPicture(big);
    QApplication::processEvents();
    QScrollBar* bar = window->scrollBox->verticalScrollBar();
    const int maximum = bar->maximum();
    ASSERT_GT(maximum, 100);
    window->onWheel(120);
    EXPECT_EQ(bar->value(), 25);
    window->onWheel(60);
    EXPECT_EQ(bar->value(), 25);  // half a notch waits for the other half
    window->onWheel(60);
    EXPECT_EQ(bar->value(), 50);
    window->onWheel(-240);
    EXPECT_EQ(bar->value(), 0);
    window->onWheel(-120);
    EXPECT_EQ(bar->value(), 0);
    window->onWheel(120 * 1000);
    EXPECT_EQ(bar->value(), maximum);
    EXPECT_EQ(window->scrollBox->horizontalScrollBar()->value(), 0);
}

TEST_F(WindowFixture, Wheel_OnAPictureSmallerThanTheBoxHasNoEffect)
{
    window->show();
    window->heldImage->setPicture(Bitmap(40, 30, PixelFormat::Bgrx32));
    QApplication::processEvents();
    window->onWheel(360);
    EXPECT_EQ(window->scrollBox->verticalScrollBar()->value(), 0);
}

TEST_F(WindowFixture, WheelEvent_OnTheScrollBoxScrollsByTheProgramsStep)
{
    window->show();
    window->heldImage->setPicture(Bitmap(300, 1000, PixelFormat::Bgrx32));
    QApplication::processEvents();
    QWidget* viewport = window->scrollBox->viewport();
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(window->scrollBox->verticalScrollBar()->value(), 25);
}

// ---- showing ----------------------------------------------------------------------------

TEST_F(WindowFixture, Showing_FocusesSaveOnlyWhenAnImageIsHeld)
{
    CaptureFlowScene::setState(window->captureFlow(), CaptureState::Held);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), window->saveButton);
    window->hide();
    CaptureFlowScene::setState(window->captureFlow(), CaptureState::Idle);
    window->helpButton->setFocus();
    window->show();
    QApplication::processEvents();
    EXPECT_NE(window->focusWidget(), window->saveButton);
}

}  // namespace
}  // namespace pixalune

namespace pixalune {
namespace {

// ---- key preview ------------------------------------------------------------------------

TEST_F(WindowFixture, KeyPreview_EscapeOnAFocusedControlReachesTheWindowFirst)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->withCursorCheck->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->withCursorCheck);
    window->helpPanel->show();
    window->aboutPanel->show();
    QTest::keyClick(window->withCursorCheck, Qt::Key_Escape);
    EXPECT_TRUE(window->helpPanel->isHidden());
    EXPECT_TRUE(window->aboutPanel->isHidden());
}

TEST_F(WindowFixture, KeyPreview_OtherKeysStillReachTheFocusedControl)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->withCursorCheck->setFocus();
    window->helpPanel->show();
    QTest::keyClick(window->withCursorCheck, Qt::Key_Space);
    EXPECT_TRUE(window->withCursorCheck->isChecked());
    EXPECT_FALSE(window->helpPanel->isHidden());
}

TEST_F(WindowFixture, PrintSettings_TabGoesThroughTheThreeFieldsInOrder)
{
    // The next control that Tab reaches, skipping what takes no keyboard focus.
    auto nextTabStop = [](QWidget* w) {
        do {
            w = w->nextInFocusChain();
        } while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTabStop(window->leftMarginEdit), window->topMarginEdit);
    EXPECT_EQ(nextTabStop(window->topMarginEdit), window->zoomEdit);
}

}  // namespace
}  // namespace pixalune

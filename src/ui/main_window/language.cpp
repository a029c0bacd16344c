// The captions the language switch gives, the help panel's tutorial and the about
// panel, as this window shows them.
#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <optional>
#include <string>

#include "i18n/captions.h"
#include "i18n/language.h"
#include "i18n/tutorial.h"
#include "ui/main_window/main_window.h"

namespace pixalune {

namespace {

// ---- captions -------------------------------------------------------------------

QString qs(const std::string& s) { return QString::fromStdString(s); }

ClickLabel* labelOf(MainWindow& window, CaptionItem item)
{
    switch (item) {
    case CaptionItem::AboutText: return window.aboutText;
    case CaptionItem::LeftMarginLabel: return window.leftMarginLabel;
    case CaptionItem::TopMarginLabel: return window.topMarginLabel;
    case CaptionItem::ZoomLabel: return window.zoomLabel;
    case CaptionItem::WebsiteLink: return window.websiteLink;
    case CaptionItem::WholeScreenKeyLabel: return window.wholeScreenKeyLabel;
    case CaptionItem::ActiveWindowKeyLabel: return window.activeWindowKeyLabel;
    case CaptionItem::KeysTitle: return window.keysTitle;
    case CaptionItem::WithCursorLabel: return window.withCursorLabel;
    default: return nullptr;
    }
}

ColourButton* buttonOf(MainWindow& window, CaptionItem item)
{
    switch (item) {
    case CaptionItem::SelectionButton: return window.selectionButton;
    case CaptionItem::InvertButton: return window.invertButton;
    case CaptionItem::PrintSettingsButton: return window.printSettingsButton;
    case CaptionItem::PrintButton: return window.printButton;
    case CaptionItem::SaveButton: return window.saveButton;
    case CaptionItem::MinimizeButton: return window.minimizeButton;
    case CaptionItem::PrinterButton: return window.printerButton;
    default: return nullptr;
    }
}

// ---- the tutorial -----------------------------------------------------------------

// The text control stores a paragraph's indents in pixels.
double pointsToPixels(const QWidget& widget, int points) { return points * widget.logicalDpiX() / 72.0; }

// Sets the caret's paragraph to `format`: the bullet stands at the first-line
// indent and the text, first and later lines, at the offset after it.
void setParagraphFormat(QTextCursor& cursor, const QWidget& box, const ParagraphFormat& format)
{
    QTextList* list = cursor.currentList();
    if (format.bullets && !list) {
        QTextListFormat bullets;
        bullets.setStyle(QTextListFormat::ListDisc);
        bullets.setIndent(0);
        cursor.createList(bullets);
    } else if (!format.bullets && list) {
        list->remove(cursor.block());
    }
    QTextBlockFormat block = cursor.blockFormat();
    block.setAlignment(format.alignment == Alignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft);
    block.setIndent(0);
    block.setLeftMargin(pointsToPixels(box, format.startIndentPt + format.offsetPt));
    block.setTextIndent(format.bullets ? 0.0 : -pointsToPixels(box, format.offsetPt));
    cursor.setBlockFormat(block);
}

void runScript(QTextEdit& box, Language language)
{
    QTextCursor cursor(box.document());
    cursor.movePosition(QTextCursor::End);
    cursor.setBlockCharFormat(QTextCharFormat());
    cursor.setCharFormat(QTextCharFormat());
    // The cleared box's paragraph: left-aligned, no bullets, no indents.
    ParagraphFormat format;
    for (const TutorialStep& step : tutorialScript(language)) {
        applySettings(format, step.settings);
        if (step.settings.caretToEnd) cursor.movePosition(QTextCursor::End);
        setParagraphFormat(cursor, box, format);
        for (const std::string_view piece : step.pieces) cursor.insertText(qs(withSingleBreaks(piece)));
    }
}

void emphasiseSpans(QTextEdit& box, Language language)
{
    const std::string text = tutorialText(language);
    QTextCharFormat emphasis;
    emphasis.setForeground(QColor(0xFF, 0xFF, 0xFF));
    emphasis.setFontWeight(QFont::Bold);
    emphasis.setFontItalic(false);
    emphasis.setFontUnderline(false);
    emphasis.setFontStrikeOut(false);
    QTextCursor cursor(box.document());
    for (const Span& span : tutorialSpans(language)) {
        // The script counts a line break as two positions; the box counts one.
        const Span at = toSingleBreaks(text, span);
        cursor.setPosition(at.start);
        cursor.setPosition(at.start + at.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(emphasis);
    }
}

}  // namespace

// ---- captions, as the language switch gives them ----------------------------------------

void MainWindow::setCaption(CaptionItem control, const std::string& text)
{
    if (ClickLabel* label = labelOf(*this, control)) {
        label->setCaption(qs(text));
    } else if (ColourButton* button = buttonOf(*this, control)) {
        button->setText(qs(text));
    } else if (control == CaptionItem::PrintGroup) {
        printGroup->setTitle(qs(text));
    } else if (control == CaptionItem::PrintSettingsBox) {
        printSettingsBox->setTitle(qs(text));
    } else if (control == CaptionItem::ExitButtonHint) {
        exitButton->setToolTip(qs(text));
    }
}

// Horizontal centring only: the tops stay where the start-up put them.
void MainWindow::centreLabel(CaptionItem item)
{
    ClickLabel* label = labelOf(*this, item);
    const QWidget* parent = label->parentWidget();
    label->move(centredLeft(parent->width(), label->width()), label->y());
}

// ---- help and about panels ---------------------------------------------------------

void MainWindow::setHelpPanelVisible(bool visible) { helpPanel->setVisible(visible); }

bool MainWindow::helpPanelVisible() { return !helpPanel->isHidden(); }

void MainWindow::showTutorial(std::optional<Language> language)
{
    helpText->clear();
    if (language) {
        runScript(*helpText, *language);
        emphasiseSpans(*helpText, *language);
    }
    QTextCursor start(helpText->document());
    start.setPosition(0);
    helpText->setTextCursor(start);
    helpText->ensureCursorVisible();
}

void MainWindow::setAboutPanelVisible(bool visible) { aboutPanel->setVisible(visible); }

void MainWindow::layoutAboutPanel()
{
    const int panelW = aboutPanel->width();
    const int panelH = aboutPanel->height();
    languageSwitch_.captionAboutPanel();
    // The about text ends at the panel's middle.
    aboutText->move(centredLeft(panelW, aboutText->width()), panelH / 2 - aboutText->height());
    aboutTitle->move(centredLeft(panelW, aboutTitle->width()), aboutTitle->height());
    // Half a text block below the about text.
    const int below = aboutText->y() + aboutText->height() + aboutText->height() / 2;
    websiteLink->move(centredLeft(panelW, websiteLink->width()), below);
}

}  // namespace pixalune

// The print settings panel as the print panel of the application layer sees it.
#include <QScrollBar>

#include "ui/main_window/main_window.h"

namespace pixalune {

void MainWindow::onFieldClicked(ClickLineEdit* field) { field->selectAll(); }

ClickLineEdit* MainWindow::field(PrintField field) const
{
    switch (field) {
    case PrintField::LeftMargin: return leftMarginEdit;
    case PrintField::TopMargin: return topMarginEdit;
    case PrintField::Zoom: return zoomEdit;
    }
    return nullptr;
}

void MainWindow::setPrintPanelVisible(bool visible) { printSettingsPanel->setVisible(visible); }

void MainWindow::setCommandButtonsEnabled(bool enabled)
{
    for (ColourButton* button : commandButtons()) button->setEnabled(enabled);
}

void MainWindow::setLanguageButtonVisible(bool visible) { languageButton->setVisible(visible); }

void MainWindow::scrollToOrigin()
{
    scrollBox->verticalScrollBar()->setValue(0);
    scrollBox->horizontalScrollBar()->setValue(0);
}

void MainWindow::showPrinterName(const std::string& name) { printerName->setCaption(QString::fromStdString(name)); }

std::string MainWindow::fieldText(PrintField f) { return field(f)->text().toStdString(); }

void MainWindow::setFieldText(PrintField f, const std::string& text) { field(f)->setText(QString::fromStdString(text)); }

void MainWindow::selectField(PrintField f)
{
    ClickLineEdit* edit = field(f);
    edit->setFocus();
    edit->selectAll();
}

void MainWindow::focusPrintPanelOkButton() { printSettingsOkButton->setFocus(); }

void MainWindow::focusPrintButton() { printButton->setFocus(); }

}  // namespace pixalune

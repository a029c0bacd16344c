#include "platform/x11/qt_save_dialog.h"

#include <QApplication>
#include <QFileInfo>

#include "platform/x11/x11_platform.h"

namespace pixalune {

QStringList saveDialogNameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return filters;
}

void configureSaveDialog(QFileDialog& dialog, const SaveDialogSettings& settings)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The list shows the labels alone, as the program names its filters.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString());

    const QStringList filters = saveDialogNameFilters(settings.filter);
    dialog.setNameFilters(filters);
    if (settings.filterIndex >= 1 && settings.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[settings.filterIndex - 1]);

    if (!settings.fileName.empty()) {
        const QFileInfo proposed(QString::fromStdString(settings.fileName));
        if (proposed.isAbsolute()) dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
}

void readSaveDialog(const QFileDialog& dialog, SaveDialogSettings& settings)
{
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty()) settings.fileName = chosen.first().toStdString();
    const qsizetype index = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
    if (index >= 0) settings.filterIndex = static_cast<int>(index) + 1;
}

bool X11Platform::runSaveDialog(SaveDialogSettings& settings)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    configureSaveDialog(dialog, settings);
    if (dialog.exec() != QDialog::Accepted) return false;
    readSaveDialog(dialog, settings);
    return true;
}

}  // namespace pixalune

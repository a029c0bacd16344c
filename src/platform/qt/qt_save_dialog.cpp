#include "platform/qt/qt_save_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>

#include <memory>

namespace pixalune {

QStringList saveDialogNameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return filters;
}

namespace {

// Qt's own dialog swaps the extension of the typed name when another filter is
// picked; here the filter never touches the name, so the typed text is put back.
void keepTypedNameAcrossFilterChanges(QFileDialog& dialog)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (!edit || !types) return;
    auto typed = std::make_shared<QString>();
    // The index changes before Qt rewrites the name, and filterSelected follows it.
    QObject::connect(types, &QComboBox::currentIndexChanged, edit, [edit, typed] { *typed = edit->text(); });
    QObject::connect(&dialog, &QFileDialog::filterSelected, edit, [edit, typed] {
        if (edit->text() != *typed) edit->setText(*typed);
    });
}

// Longer names are refused by the file system itself (NAME_MAX).
constexpr qsizetype kLongestName = 255;

// Qt's dialog refuses a name longer than the file system allows without a word: its
// button greys out and Enter does nothing. Such a name is confirmed like any other
// instead, with Enter or the button, and the save then says that the file cannot be
// created.
class OverlongNameConfirmer : public QObject {
public:
    OverlongNameConfirmer(QFileDialog& dialog, QLineEdit* edit, QPushButton* button)
        : QObject(&dialog), dialog_(dialog), edit_(edit), button_(button)
    {
        edit->installEventFilter(this);
        button->installEventFilter(this);
        // Qt's own accept() has run first and refused the name.
        connect(button, &QPushButton::clicked, this, [this] {
            if (dialog_.isVisible() && overlong()) dialog_.QDialog::accept();
        });
        connect(edit, &QLineEdit::textChanged, this, &OverlongNameConfirmer::relightSoon);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == edit_ && event->type() == QEvent::KeyPress && overlong()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                dialog_.QDialog::accept();
                return true;
            }
        }
        if (watched == button_ && event->type() == QEvent::EnabledChange) relightSoon();
        return false;
    }

private:
    // Qt greys the button out whenever it looks at the name again: it is lit again
    // once Qt is done.
    void relightSoon()
    {
        if (overlong())
            QMetaObject::invokeMethod(
                this, [this] { if (overlong() && !button_->isEnabled()) button_->setEnabled(true); },
                Qt::QueuedConnection);
    }

    bool overlong() const
    {
        const QString typed = edit_->text();
        return typed.mid(typed.lastIndexOf(QLatin1Char('/')) + 1).toUtf8().size() > kLongestName;
    }

    QFileDialog& dialog_;
    QLineEdit* edit_;
    QPushButton* button_;
};

// Qt chooses a file's icon and type by its contents, read on the main thread as the
// list fills: a file that blocks on reading (/proc/kmsg) froze the program. Here a
// file is known by its name alone and nothing in a listed folder is opened.
class IconsByNameOnly final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType byName = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return byName.comment().isEmpty() ? byName.name() : byName.comment();
    }
};

// Owned by the dialog, made after its file list: destroyed after the list stops using it.
class IconProviderHolder final : public QObject {
public:
    explicit IconProviderHolder(QFileDialog& dialog) : QObject(&dialog) { dialog.setIconProvider(&provider_); }

private:
    IconsByNameOnly provider_;
};

void confirmOverlongNames(QFileDialog& dialog)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
    if (edit && save) new OverlongNameConfirmer(dialog, edit, save);
}

}  // namespace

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

    new IconProviderHolder(dialog);
    keepTypedNameAcrossFilterChanges(dialog);
    confirmOverlongNames(dialog);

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
    // With the details hidden Qt answers with the label alone; labels are unique.
    const QString selected = dialog.selectedNameFilter();
    const QStringList parts = QString::fromStdString(settings.filter).split(QLatin1Char('|'));
    const QStringList filters = saveDialogNameFilters(settings.filter);
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (selected == filters[i] || selected == parts[2 * i]) {
            settings.filterIndex = static_cast<int>(i) + 1;
            break;
        }
}

}  // namespace pixalune

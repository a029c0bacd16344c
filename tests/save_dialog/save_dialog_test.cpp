// The real save dialog's set-up and read-back, driven on the offscreen platform.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "output/save_rules.h"
#include "platform/qt/qt_dialog_state.h"
#include "platform/qt/qt_save_dialog.h"

namespace pixalune {
namespace {

SaveDialogSettings startSettings() { return SaveDialogSettings{{}, 1, SaveDialogFilter}; }

QComboBox* filterBox(QFileDialog& dialog) { return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); }
QLineEdit* nameEdit(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

TEST(SaveDialog, NameFilters_AreTheFiveEntriesInOrder)
{
    EXPECT_EQ(saveDialogNameFilters(SaveDialogFilter),
              (QStringList{"JPG - qual. 100% (*.jpg)", "JPG - qual. 75% (*.jpg)", "BMP (*.bmp)", "GIF (*.gif)",
                           "PNG (*.png)"}));
}

TEST(SaveDialog, Configure_IsNonNativeSaveWithoutPromptOrSuffix_AndShowsLabelsAlone)
{
    QFileDialog dialog;
    configureSaveDialog(dialog, startSettings());
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
    QComboBox* box = filterBox(dialog);
    ASSERT_NE(box, nullptr);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    EXPECT_EQ(shown, (QStringList{"JPG - qual. 100%", "JPG - qual. 75%", "BMP", "GIF", "PNG"}));
}

// Both JPEG entries share "*.jpg": each must come back as its own index.
TEST(SaveDialog, FilterIndex_RoundTripsForEveryEntry)
{
    for (int index = 1; index <= 5; ++index) {
        QFileDialog dialog;
        SaveDialogSettings settings = startSettings();
        settings.filterIndex = index;
        configureSaveDialog(dialog, settings);
        EXPECT_EQ(filterBox(dialog)->currentIndex(), index - 1);
        settings.filterIndex = 0;
        readSaveDialog(dialog, settings);
        EXPECT_EQ(settings.filterIndex, index);
    }
}

TEST(SaveDialog, FilterChosenInTheList_IsReadBackByPosition)
{
    QFileDialog dialog;
    configureSaveDialog(dialog, startSettings());
    filterBox(dialog)->setCurrentIndex(1);
    SaveDialogSettings settings = startSettings();
    readSaveDialog(dialog, settings);
    EXPECT_EQ(settings.filterIndex, 2);
}

TEST(SaveDialog, ProposedName_OpensItsFolderWithTheNameTyped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFileDialog dialog;
    SaveDialogSettings settings = startSettings();
    settings.fileName = (dir.path() + "/capture").toStdString();
    configureSaveDialog(dialog, settings);
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(nameEdit(dialog)->text(), "capture");
}

TEST(SaveDialog, TypedNameAndFilterThenEnter_ConfirmsWithoutExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFileDialog dialog;
    SaveDialogSettings settings = startSettings();
    settings.fileName = (dir.path() + "/old").toStdString();
    configureSaveDialog(dialog, settings);
    // An existing file of that name must not raise a question of the dialog's own.
    QFile existing(dir.path() + "/shot");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* edit = nameEdit(dialog);
    edit->clear();
    QTest::keyClicks(edit, "shot");
    filterBox(dialog)->setCurrentIndex(3);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    readSaveDialog(dialog, settings);
    EXPECT_EQ(QFileInfo(QString::fromStdString(settings.fileName)).fileName(), "shot");
    EXPECT_EQ(settings.filterIndex, 4);
}

// Names in `config` after a save through a dialog: Qt writes its dialog state when the dialog is destroyed.
QStringList configFilesAfterASave(const QString& config)
{
    QTemporaryDir target;
    {
        QFileDialog dialog;
        SaveDialogSettings settings = startSettings();
        settings.fileName = (target.path() + "/shot").toStdString();
        configureSaveDialog(dialog, settings);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) return {QStringLiteral("<dialog not shown>")};
        QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000)) return {QStringLiteral("<dialog still open>")};
    }
    return QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The language is the only lasting setting: no QtProject.conf beside the program's file.
TEST(SaveDialog, DialogState_IsKeptInMemory_NotInTheUserConfig)
{
    // The user's own folder is never touched: Qt's settings look in a folder of the test's.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, config.path());
    // The check itself: Qt left alone writes the file this test looks for.
    EXPECT_EQ(configFilesAfterASave(config.path()), QStringList{"QtProject.conf"});
    ASSERT_TRUE(QFile::remove(config.path() + "/QtProject.conf"));

    keepQtDialogStateInMemory();
    EXPECT_EQ(configFilesAfterASave(config.path()), QStringList{});
    // A second dialog still opens and saves with its state nowhere on disk.
    EXPECT_EQ(configFilesAfterASave(config.path()), QStringList{});
}

// Names of the entries of the watched folder opened since the watch began.
QStringList openedSince(int watch)
{
    QStringList opened;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_OPEN) && event->len) opened << QString::fromUtf8(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    return opened;
}

// A file that blocks on reading (/proc/kmsg) froze the program: the listed files
// are known by their names, none is opened to choose its icon or its type.
TEST(SaveDialog, ListedFiles_AreNeverOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No extension: only their contents could tell what they are.
    const QStringList names{"notes", "picture", "script"};
    const QByteArray contents[] = {"plain text\n", QByteArray("\x89PNG\r\n\x1a\n", 8), "#!/bin/sh\n"};
    for (int i = 0; i < names.size(); ++i) {
        QFile file(dir.path() + "/" + names[i]);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents[i]);
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().toLocal8Bit().constData(), IN_OPEN), 0);

    QFileDialog dialog;
    SaveDialogSettings settings = startSettings();
    settings.fileName = (dir.path() + "/shot").toStdString();
    configureSaveDialog(dialog, settings);
    // Every file listed, as a folder's entries are looked at whatever the filter.
    dialog.setNameFilter(QStringLiteral("*"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // Listed, each with its type and icon, as the dialog shows them.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QModelIndex folder = model->index(dir.path());
        if (model->rowCount(folder) != names.size()) return false;
        for (int row = 0; row < names.size(); ++row) {
            const QModelIndex entry = model->index(row, 0, folder);
            if (model->type(entry).isEmpty() || model->fileIcon(entry).isNull()) return false;
        }
        return true;
    }, 10000));
    dialog.reject();
    EXPECT_EQ(openedSince(watch), QStringList{});
    ::close(watch);
}

TEST(SaveDialog, Escape_Cancels)
{
    QFileDialog dialog;
    configureSaveDialog(dialog, startSettings());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(nameEdit(dialog), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Qt would turn "capture.png" into "capture.jpg" on a change of filter; the name stays as typed.
TEST(SaveDialog, ChangingFilterWithTheKeyboard_KeepsTheTypedName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFileDialog dialog;
    SaveDialogSettings settings = startSettings();
    settings.fileName = (dir.path() + "/x").toStdString();
    configureSaveDialog(dialog, settings);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* edit = nameEdit(dialog);
    edit->clear();
    QTest::keyClicks(edit, "capture.png");
    QTest::keyClick(filterBox(dialog), Qt::Key_Down);
    EXPECT_EQ(filterBox(dialog)->currentIndex(), 1);
    EXPECT_EQ(edit->text(), "capture.png");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
    readSaveDialog(dialog, settings);
    EXPECT_EQ(QFileInfo(QString::fromStdString(settings.fileName)).fileName(), "capture.png");
    EXPECT_EQ(settings.filterIndex, 2);
}

// A name too long for the file system is confirmed like any other, so that the save
// can say why it fails; Qt's dialog would grey its button out without a word.
TEST(SaveDialog, NameLongerThanTheFileSystemAllows_IsConfirmedWithEnterOrTheButton)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString accents;
    for (int i = 0; i < 200; ++i) accents += QChar(0xE9);  // 400 bytes in UTF-8, 200 characters
    const QString names[] = {QString(256, QLatin1Char('a')), QString(300, QLatin1Char('b')) + ".png", accents};
    for (bool byButton : {false, true}) {
        for (const QString& name : names) {
            SCOPED_TRACE(name.size());
            QFileDialog dialog;
            SaveDialogSettings settings = startSettings();
            settings.fileName = (dir.path() + "/x").toStdString();
            configureSaveDialog(dialog, settings);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            QLineEdit* edit = nameEdit(dialog);
            edit->clear();
            edit->insert(name);  // as typed: QTest types ASCII only
            QPushButton* save =
                dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save);
            ASSERT_TRUE(QTest::qWaitFor([&] { return save->isEnabled(); }, 5000)) << "the button stays greyed out";
            if (byButton)
                save->click();
            else
                QTest::keyClick(edit, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            readSaveDialog(dialog, settings);
            EXPECT_EQ(QFileInfo(QString::fromStdString(settings.fileName)).fileName(), name);
        }
    }
}

TEST(SaveDialog, EmptyName_StillCannotBeConfirmed)
{
    QFileDialog dialog;
    configureSaveDialog(dialog, startSettings());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    nameEdit(dialog)->clear();
    QTest::keyClicks(nameEdit(dialog), QString(300, QLatin1Char('c')));
    nameEdit(dialog)->clear();
    QPushButton* save = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save);
    QTest::qWait(50);
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace pixalune

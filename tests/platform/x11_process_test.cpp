// Process services of the real platform: the per-user instance lock, the
// settings path and the message dialog (on the offscreen display).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/x11/x11_platform.h"
#include "ui/widgets/pictures.h"
#include "support/next_message_box.h"

namespace pixalune {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/pixalune-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstIsGone)
{
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path);
    auto first = std::make_unique<X11Platform>(programIcon);
    X11Platform second(programIcon);
    EXPECT_TRUE(first->process().acquireInstanceLock("MonMutexProject1"));
    EXPECT_TRUE(fs::exists(runtime.path + "/MonMutexProject1.lock"));
    EXPECT_FALSE(second.process().acquireInstanceLock("MonMutexProject1"));
    EXPECT_TRUE(second.process().acquireInstanceLock("AnotherName"));
    first.reset();
    EXPECT_TRUE(second.process().acquireInstanceLock("MonMutexProject1"));
}

// The capture command's socket goes where the lock is held, so the folder is known
// only while the lock is: never for a copy that was refused or runs unguarded.
TEST(InstanceLock, TheFolderItIsHeldIn_IsKnownOnlyWhileHeld)
{
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path);
    X11Platform first(programIcon), second(programIcon);
    EXPECT_EQ(first.process().instanceLockFolder(), "");
    ASSERT_TRUE(first.process().acquireInstanceLock("MonMutexProject1"));
    EXPECT_EQ(first.process().instanceLockFolder(), runtime.path);
    EXPECT_FALSE(second.process().acquireInstanceLock("MonMutexProject1"));
    EXPECT_EQ(second.process().instanceLockFolder(), "");
}

TEST(InstanceLock, ALinkAtTheLocksName_IsNotFollowed_AndTheCopyHoldsNoFolder)
{
    TempDir runtime, elsewhere;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path);
    const std::string target = elsewhere.path + "/target";
    fs::create_symlink(target, runtime.path + "/MonMutexProject1.lock");
    X11Platform p(programIcon);
    ::testing::internal::CaptureStderr();
    // Start-up goes on, unguarded, as after any other failure to make the lock.
    EXPECT_TRUE(p.process().acquireInstanceLock("MonMutexProject1"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.process().instanceLockFolder(), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_TRUE(fs::is_symlink(runtime.path + "/MonMutexProject1.lock"));
    EXPECT_EQ(said.rfind("pixalune: cannot open the single-instance lock " + runtime.path + "/MonMutexProject1.lock: ", 0),
              0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(InstanceLock, EachUserDirectoryHoldsItsOwnLock)
{
    TempDir a, b;
    X11Platform first(programIcon), second(programIcon);
    {
        ScopedEnv env("XDG_RUNTIME_DIR", a.path);
        ASSERT_TRUE(first.process().acquireInstanceLock("MonMutexProject1"));
    }
    ScopedEnv env("XDG_RUNTIME_DIR", b.path);
    EXPECT_TRUE(second.process().acquireInstanceLock("MonMutexProject1"));
}

TEST(InstanceLock, AKilledHolderDoesNotBlockTheNextStart)
{
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        X11Platform holder(programIcon);
        const char ok = holder.process().acquireInstanceLock("MonMutexProject1") ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    ASSERT_EQ(answer, 'y');
    {
        X11Platform blocked(programIcon);
        EXPECT_FALSE(blocked.process().acquireInstanceLock("MonMutexProject1"));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    X11Platform next(programIcon);
    EXPECT_TRUE(next.process().acquireInstanceLock("MonMutexProject1"));
}

TEST(InstanceLock, FallsBackToAPrivateDirectoryWhenTheRuntimeDirectoryIsNotOurs)
{
    TempDir foreign;
    // A runtime directory owned by someone else is not trusted.
    ASSERT_EQ(chown(foreign.path.c_str(), getuid() + 1, static_cast<gid_t>(-1)), 0);
    const std::string fallback = "/tmp/pixalune-" + std::to_string(getuid());
    fs::remove(fallback + "/TestFallbackLock.lock");
    {
        ScopedEnv env("XDG_RUNTIME_DIR", foreign.path);
        X11Platform p(programIcon);
        EXPECT_TRUE(p.process().acquireInstanceLock("TestFallbackLock"));
        EXPECT_FALSE(fs::exists(foreign.path + "/TestFallbackLock.lock"));
        EXPECT_TRUE(fs::exists(fallback + "/TestFallbackLock.lock"));
        struct stat st {};
        ASSERT_EQ(stat(fallback.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    X11Platform a(programIcon), b(programIcon);
    EXPECT_TRUE(a.process().acquireInstanceLock("TestFallbackLock"));
    EXPECT_FALSE(b.process().acquireInstanceLock("TestFallbackLock"));
    fs::remove(fallback + "/TestFallbackLock.lock");
}

TEST(SettingsPath, IsPixaluneIniInTheUsersConfigDirectory)
{
    TempDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path);
    X11Platform p(programIcon);
    EXPECT_EQ(p.process().settingsFilePath(), config.path + "/Pixalune.ini");
}

// Runs `inspect` on the message box once it is up, then clicks the named button.
MessageAnswer answerBox(X11Platform& p, const std::string& text, MessageKind kind, MessageButtons buttons,
                       const std::function<void(QMessageBox&)>& inspect, const QString& press)
{
    testing::NextMessageBox next([&](QMessageBox& box) {
        inspect(box);
        for (QAbstractButton* b : box.buttons())
            if (b->text() == press) b->click();
    });
    const MessageAnswer r = p.dialogs().showMessage(text, kind, buttons);
    EXPECT_TRUE(next.seen());
    return r;
}

QStringList buttonTexts(QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* b : box.buttons()) texts << b->text();
    texts.sort();
    return texts;
}

TEST(MessageDialog, ConfirmationOffersOuiAndNonWithOuiDefaultAndNonOnEscape)
{
    X11Platform p(programIcon);
    const MessageAnswer r = answerBox(
        p, "a.png existe déjà.\r\nVoulez-vous le remplacer ?", MessageKind::Confirmation, MessageButtons::YesNo,
        [](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Confirmation"));
            EXPECT_EQ(box.text(), QStringLiteral("a.png existe déjà.\nVoulez-vous le remplacer ?"));
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            EXPECT_EQ(buttonTexts(box), (QStringList{QStringLiteral("&Non"), QStringLiteral("&Oui")}));
            EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("&Oui"));
            EXPECT_EQ(box.escapeButton()->text(), QStringLiteral("&Non"));
        },
        QStringLiteral("&Non"));
    EXPECT_EQ(r, MessageAnswer::No);
    EXPECT_EQ(answerBox(p, "x", MessageKind::Confirmation, MessageButtons::YesNo, [](QMessageBox&) {}, QStringLiteral("&Oui")),
              MessageAnswer::Yes);
}

TEST(MessageDialog, TitlesIconsAndTheOkButtonFollowTheType)
{
    struct Case { MessageKind kind; const char* title; QMessageBox::Icon icon; };
    const Case cases[] = {
        {MessageKind::Information, "Information", QMessageBox::Information},
        {MessageKind::Error, "Erreur", QMessageBox::Critical},
        {MessageKind::Warning, "Avertissement", QMessageBox::Warning},
    };
    X11Platform p(programIcon);
    for (const Case& c : cases) {
        const MessageAnswer r = answerBox(
            p, "ligne 1\rligne 2", c.kind, MessageButtons::Ok,
            [&](QMessageBox& box) {
                EXPECT_EQ(box.windowTitle(), QString::fromUtf8(c.title));
                EXPECT_EQ(box.icon(), c.icon);
                EXPECT_EQ(box.text(), QStringLiteral("ligne 1\nligne 2"));
                EXPECT_EQ(buttonTexts(box), QStringList{QStringLiteral("OK")});
                EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("OK"));
                EXPECT_EQ(box.escapeButton()->text(), QStringLiteral("OK"));
            },
            QStringLiteral("OK"));
        EXPECT_EQ(r, MessageAnswer::Ok);
    }
}

// Whether Qt holds a window's input back for a modal dialog, as it tells the window.
class BlockWatch : public QObject {
public:
    explicit BlockWatch(QWidget& window) { window.installEventFilter(this); }
    bool blocked = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked) blocked = true;
        if (event->type() == QEvent::WindowUnblocked) blocked = false;
        return false;
    }
};

// The program's dialogs block the main window alone: the tray icon and the
// overlay (other top-level windows) still take input while one is open, as the
// tray's messages are handled inside a modal loop. Without an owner (the
// single-instance message) a box blocks the whole program.
TEST(ProgramDialogs, BlockTheirOwnerAlone_OtherWindowsStillTakeInput)
{
    for (const bool withOwner : {true, false}) {
        SCOPED_TRACE(withOwner ? "with the main window as owner" : "without an owner");
        X11Platform p(programIcon);
        QWidget owner;
        QWidget other;   // the tray icon's window, the overlay
        owner.show();
        other.show();
        BlockWatch ownerWatch(owner), otherWatch(other);
        p.setDialogOwner(withOwner ? &owner : nullptr);

        answerBox(
            p, "Impossible de créer le fichier /x", MessageKind::Information, MessageButtons::Ok,
            [&](QMessageBox& box) {
                EXPECT_EQ(box.windowModality(), withOwner ? Qt::WindowModal : Qt::ApplicationModal);
                EXPECT_TRUE(ownerWatch.blocked);
                EXPECT_EQ(otherWatch.blocked, !withOwner);
            },
            QStringLiteral("OK"));
        EXPECT_FALSE(ownerWatch.blocked);
        EXPECT_FALSE(otherWatch.blocked);

        // The save dialog alike.
        bool seen = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || seen) return;
            seen = true;
            EXPECT_EQ(dialog->windowModality(), withOwner ? Qt::WindowModal : Qt::ApplicationModal);
            EXPECT_TRUE(ownerWatch.blocked);
            EXPECT_EQ(otherWatch.blocked, !withOwner);
            dialog->close();
        });
        timer.start();
        SaveDialogSettings settings{{}, 1, "PNG|*.png"};
        EXPECT_FALSE(p.dialogs().runSaveDialog(settings));
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace pixalune

// The portal and KWin clients against fake desktop services on a bus of the
// test's own: real D-Bus peers, so marshalling, signals and errors are real.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "errors/errors.h"
#include "i18n/desktop_texts.h"
#include "i18n/portal_texts.h"
#include "platform/portal/global_shortcuts_portal.h"
#include "platform/portal/host_registry.h"
#include "platform/portal/kwin_window_capture.h"
#include "platform/portal/portal_hotkeys.h"
#include "platform/portal/screenshot_portal.h"
#include "portal/private_bus.h"

namespace pixalune {
namespace {

using testing::PrivateBus;

QImage knownPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x + y) % 256));
    return image;
}

std::string failureOf(const std::function<void()>& capture)
{
    try {
        capture();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}

bool contains(const std::vector<std::string>& calls, const std::string& text)
{
    for (const std::string& call : calls)
        if (call.find(text) != std::string::npos) return true;
    return false;
}

int pictureFilesIn(const QString& folder)
{
    return static_cast<int>(QDir(folder).entryList({"Screenshot-*"}, QDir::Files | QDir::System).size());
}

class ScreenshotPortalTest : public ::testing::Test {
protected:
    QString savePicture(const QImage& image)
    {
        const QString path = bus.folder() + "/source.png";
        image.save(path, "PNG");
        return path;
    }
    PrivateBus bus;
};

TEST_F(ScreenshotPortalTest, ReturnsTheDesktopPictureAndDeletesItsFile)
{
    const QImage expected = knownPicture(320, 200);
    bus.startServices({"--screenshot-file", savePicture(expected)});
    ScreenshotPortal portal(bus.connection());
    EXPECT_TRUE(portal.available());

    for (bool interactive : {false, true}) {
        const QImage got = portal.capture(interactive, 320, 200, Language::French);
        EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), expected);
        EXPECT_EQ(pictureFilesIn(bus.folder()), 0) << "the portal's file stays behind";
        EXPECT_GT(portal.lastLatency().count(), 0);
    }
    // Only the portal's own calls: the permission store is asked besides.
    std::vector<std::string> calls;
    for (const std::string& call : bus.calls())
        if (call.find("\"method\": \"Screenshot\"") != std::string::npos) calls.push_back(call);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].find("\"interactive\": false"), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find("\"interactive\": true"), std::string::npos) << calls[1];
    EXPECT_NE(calls[0].find("\"handle_token\": \"pixalune"), std::string::npos) << calls[0];
}

// The user's home and desktop of a test: its pictures folder made or not, found by
// the same rules as the desktop's portal (the XDG user folders, else ~/Pictures).
class HomeOfTheTest {
public:
    explicit HomeOfTheTest(const QString& folder) : home_(folder + "/home")
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"}) saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        QDir().mkpath(home_);
        qputenv("HOME", home_.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_ + "/.config").toUtf8());
    }
    ~HomeOfTheTest()
    {
        for (const Saved& s : saved_) {
            if (s.set) qputenv(s.name, s.value);
            else qunsetenv(s.name);
        }
    }
    void setDesktop(const char* name) { qputenv("XDG_CURRENT_DESKTOP", name); }
    void havePictures(bool present)
    {
        if (present) QDir().mkpath(home_ + "/Pictures");
        else QDir(home_ + "/Pictures").removeRecursively();
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QString home_;
    QList<Saved> saved_;
};

TEST_F(ScreenshotPortalTest, CancelRefusalAndFailure_AreToldApart_InTheInterfaceLanguage)
{
    struct Case {
        const char* code;
        const char* stored;   // nullptr: nothing stored yet
        const char* desktop;  // XDG_CURRENT_DESKTOP
        bool pictures;        // the user's pictures folder exists
        PortalFailure told;
    };
    const Case cases[] = {
        {"1", nullptr, "GNOME", true, PortalFailure::Cancelled},
        {"1", "no", "GNOME", false, PortalFailure::Cancelled},
        {"1", nullptr, "KDE", true, PortalFailure::Cancelled},
        {"2", "no", "GNOME", true, PortalFailure::Refused},  // the stored answer of GNOME's question
        {"2", "no", "GNOME", false, PortalFailure::Refused},
        // A back end gone without answering, the folder there or not needed.
        {"2", nullptr, "KDE", true, PortalFailure::DesktopFailed},
        {"2", "yes", "GNOME", true, PortalFailure::DesktopFailed},
        {"2", nullptr, "GNOME", false, PortalFailure::DesktopFailed},
        // KDE's portal unable to save its file answers "cancelled" (or "failed"):
        // the folder is named when, and only when, it is missing.
        {"1", nullptr, "KDE", false, PortalFailure::NoPicturesFolder},
        {"2", nullptr, "KDE", false, PortalFailure::NoPicturesFolder},
    };
    HomeOfTheTest home(bus.folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("response ") + c.code + ", stored " + (c.stored ? c.stored : "nothing") + ", " +
                     c.desktop + (c.pictures ? ", with ~/Pictures" : ", without ~/Pictures"));
        home.setDesktop(c.desktop);
        home.havePictures(c.pictures);
        QStringList options{"--screenshot-reply", c.code};
        if (c.stored) options << "--stored-permission" << c.stored;
        bus.startServices(options);
        ScreenshotPortal portal(bus.connection());
        for (Language language : {Language::French, Language::English})
            EXPECT_EQ(failureOf([&] { portal.capture(false, 100, 100, language); }), portalFailureText(c.told, language));
        bus.stopServices();
    }
    // Each says something different, in each language.
    for (Language language : {Language::French, Language::English}) {
        const std::string refused = portalFailureText(PortalFailure::Refused, language);
        const std::string cancelled = portalFailureText(PortalFailure::Cancelled, language);
        const std::string failed = portalFailureText(PortalFailure::DesktopFailed, language);
        const std::string noFolder = portalFailureText(PortalFailure::NoPicturesFolder, language);
        const std::string texts[] = {refused, cancelled, failed, noFolder};
        for (const std::string& a : texts) {
            for (const std::string& b : texts) {
                if (&a == &b) continue;
                EXPECT_NE(a, b);
            }
        }
        EXPECT_NE(refused.find("PermissionStore.SetPermission screenshot true screenshot ''"), std::string::npos);
        EXPECT_EQ(failed.find("Pictures"), std::string::npos);
        EXPECT_NE(noFolder.find("~/Pictures"), std::string::npos);
    }
    EXPECT_NE(portalFailureText(PortalFailure::Cancelled, Language::French),
              portalFailureText(PortalFailure::Cancelled, Language::English));
}

TEST_F(ScreenshotPortalTest, NoPortalOnTheBusIsAnErrorNotASilentNothing)
{
    ScreenshotPortal portal(bus.connection());
    EXPECT_FALSE(portal.available());
    EXPECT_EQ(failureOf([&] { portal.capture(false, 100, 100, Language::English); }),
              portalFailureText(PortalFailure::NoPortal, Language::English));
}

TEST_F(ScreenshotPortalTest, SilentPortalEndsInBoundedTimeWithTheEventLoopRunning)
{
    // Allowed before: no question can be on screen, and the short bound holds.
    bus.startServices({"--screenshot-silent", "--stored-permission", "yes"});
    ScreenshotPortal portal(bus.connection());
    portal.setTimeout(std::chrono::milliseconds(600));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf([&] { portal.capture(false, 100, 100, Language::French); }),
              portalFailureText(PortalFailure::NoAnswer, Language::French));
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GE(ticks, 5) << "the program did not run its event loop while waiting";
    QElapsedTimer waited;
    waited.start();
    while (!contains(bus.calls(), "Request.Close") && waited.elapsed() < 5000) QCoreApplication::processEvents();
    EXPECT_TRUE(contains(bus.calls(), "Request.Close")) << "the abandoned request was left open";
}

TEST_F(ScreenshotPortalTest, WhileTheDesktopMayBeAsking_TheUserIsWaitedFor_NotTheShortBound)
{
    for (const char* stored : {static_cast<const char*>(nullptr), "yes"}) {
        SCOPED_TRACE(stored ? stored : "nothing stored");
        QStringList options{"--screenshot-silent"};
        if (stored) options << "--stored-permission" << stored;
        bus.startServices(options);
        ScreenshotPortal portal(bus.connection());
        portal.setTimeout(std::chrono::milliseconds(300));
        portal.setQuestionTimeout(std::chrono::milliseconds(2500));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(failureOf([&] { portal.capture(false, 100, 100, Language::French); }),
                  portalFailureText(PortalFailure::NoAnswer, Language::French));
        // Which bound ended the wait, 300 ms or 2500 ms: told apart at 2000 ms, since Qt's
        // coarse timers may fire up to 5% early.
        if (stored)
            EXPECT_LT(clock.elapsed(), 2000) << "no question can be on screen, yet the long bound was taken";
        else
            EXPECT_GE(clock.elapsed(), 2000) << "gave up while the desktop may be asking the user";
        bus.stopServices();
    }
}

TEST_F(ScreenshotPortalTest, APictureThatComesAfterTheProgramGaveUp_IsRemovedWhenItArrives)
{
    bus.startServices({"--screenshot-late", "1200", "--stored-permission", "yes"});
    ScreenshotPortal portal(bus.connection());
    portal.setTimeout(std::chrono::milliseconds(300));
    EXPECT_EQ(failureOf([&] { portal.capture(false, 100, 100, Language::English); }),
              portalFailureText(PortalFailure::NoAnswer, Language::English));
    QElapsedTimer waited;
    waited.start();
    while (!contains(bus.calls(), "late answer") && waited.elapsed() < 10000) QCoreApplication::processEvents();
    ASSERT_TRUE(contains(bus.calls(), "late answer"));
    while (pictureFilesIn(bus.folder()) > 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(pictureFilesIn(bus.folder()), 0) << "the late picture was left behind";
}

TEST_F(ScreenshotPortalTest, BadReturnedFilesAreRefusedAndNothingElseIsRead)
{
    const QString folder = bus.folder();
    QFile text(folder + "/Screenshot-text.png");
    text.open(QIODevice::WriteOnly);
    text.write("this is not a picture");
    text.close();
    const QString whole = folder + "/whole.png";
    knownPicture(64, 64).save(whole, "PNG");
    QFile wholeFile(whole);
    wholeFile.open(QIODevice::ReadOnly);
    const QByteArray bytes = wholeFile.readAll();
    QFile cut(folder + "/Screenshot-cut.png");
    cut.open(QIODevice::WriteOnly);
    cut.write(bytes.left(bytes.size() - 20));
    cut.close();
    const QString big = folder + "/Screenshot-big.png";
    knownPicture(200, 100).save(big, "PNG");
    const QString secret = folder + "/secret.png";
    knownPicture(8, 8).save(secret, "PNG");
    ASSERT_EQ(::symlink(secret.toLocal8Bit().constData(), (folder + "/Screenshot-link.png").toLocal8Bit().constData()), 0);

    struct Case {
        QString uri;
        PortalPictureFault fault;
        int maxWidth = 100, maxHeight = 100;
    } cases[] = {
        {"file://" + folder + "/Screenshot-text.png", PortalPictureFault::NotPng},
        {"file://" + folder + "/Screenshot-cut.png", PortalPictureFault::Truncated},
        {"file://" + big, PortalPictureFault::TooLarge},
        {"file://" + folder + "/Screenshot-link.png", PortalPictureFault::NotRegular},
        {"file://" + folder + "/Screenshot-missing.png", PortalPictureFault::Missing},
        {"file://" + folder, PortalPictureFault::NotRegular},
        {"https://example.org/shot.png", PortalPictureFault::NotLocal},
    };
    for (const Case& c : cases) {
        bus.startServices({"--screenshot-uri", c.uri});
        ScreenshotPortal portal(bus.connection());
        EXPECT_EQ(failureOf([&] { portal.capture(false, c.maxWidth, c.maxHeight, Language::French); }),
                  portalFailureText(PortalFailure::BadPicture, Language::French,
                                    pictureFaultText(c.fault, Language::French)))
            << c.uri.toStdString();
    }
    EXPECT_TRUE(QFile::exists(secret)) << "a link's target was deleted";
    EXPECT_TRUE(QFile::exists(folder)) << "a folder was deleted";
}

TEST_F(ScreenshotPortalTest, PortalThatDiesBetweenCapturesIsFoundAgain)
{
    const QString source = savePicture(knownPicture(40, 30));
    bus.startServices({"--screenshot-file", source});
    ScreenshotPortal portal(bus.connection());
    EXPECT_EQ(portal.capture(false, 40, 30, Language::French).size(), QSize(40, 30));
    bus.stopServices();
    EXPECT_EQ(failureOf([&] { portal.capture(false, 40, 30, Language::French); }),
              portalFailureText(PortalFailure::NoPortal, Language::French));
    bus.startServices({"--screenshot-file", source});
    EXPECT_EQ(portal.capture(false, 40, 30, Language::French).size(), QSize(40, 30));
}

// Waits, running the event loop, until `done` or five seconds.
template <typename Condition>
bool waitFor(Condition done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(GlobalShortcutsPortalTest, BindsBothKeysInTheInterfaceLanguageAndDeliversTheirPresses)
{
    PrivateBus bus;
    bus.startServices({});
    GlobalShortcutsPortal shortcuts(bus.connection());
    EXPECT_TRUE(shortcuts.available());
    std::vector<CaptureCommand> pressed;
    EXPECT_EQ(shortcuts.start(Language::English, [&](CaptureCommand a) { pressed.push_back(a); }).toStdString(), "");

    const auto calls = bus.calls();
    ASSERT_TRUE(contains(calls, "\"BindShortcuts\""));
    for (const std::string& call : calls) {
        if (call.find("\"BindShortcuts\"") == std::string::npos) continue;
        EXPECT_NE(call.find("[\"capture-screen\", {\"description\": \"Capture the screen\", \"preferred_trigger\": \"Print\"}]"),
                  std::string::npos) << call;
        EXPECT_NE(call.find("[\"capture-window\", {\"description\": \"Capture the active window\", "
                            "\"preferred_trigger\": \"ALT+Print\"}]"), std::string::npos) << call;
    }

    bus.activate("capture-screen");
    bus.activate("someone-elses");
    bus.activate("capture-window");
    ASSERT_TRUE(waitFor([&] { return pressed.size() >= 2; }));
    EXPECT_EQ(pressed, (std::vector<CaptureCommand>{CaptureCommand::Screen, CaptureCommand::Window}));

    shortcuts.stop();
    EXPECT_TRUE(waitFor([&] { return contains(bus.calls(), "Session.Close"); }));
    bus.activate("capture-screen");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(pressed.size(), 2u) << "a press arrived after the keys were given back";
}

TEST(GlobalShortcutsPortalTest, KeysTheDesktopAlreadyHoldsAreNotAskedForAgain)
{
    PrivateBus bus;
    bus.startServices({"--known-shortcuts"});
    GlobalShortcutsPortal shortcuts(bus.connection());
    std::vector<CaptureCommand> pressed;
    EXPECT_EQ(shortcuts.start(Language::French, [&](CaptureCommand a) { pressed.push_back(a); }).toStdString(), "");
    EXPECT_TRUE(contains(bus.calls(), "\"ListShortcuts\""));
    EXPECT_FALSE(contains(bus.calls(), "\"BindShortcuts\"")) << "the user would be asked at every start";
    bus.activate("capture-window");
    ASSERT_TRUE(waitFor([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed.front(), CaptureCommand::Window);
}

TEST(GlobalShortcutsPortalTest, ABindingThatBindsNothing_IsKnown_AndTheSessionStaysForKeysBoundLater)
{
    for (bool bindsNothing : {false, true}) {
        SCOPED_TRACE(bindsNothing ? "binds nothing" : "binds both");
        PrivateBus bus;
        bus.startServices(bindsNothing ? QStringList{"--bind-nothing"} : QStringList{});
        GlobalShortcutsPortal shortcuts(bus.connection());
        std::vector<CaptureCommand> pressed;
        EXPECT_EQ(shortcuts.start(Language::French, [&](CaptureCommand a) { pressed.push_back(a); }).toStdString(), "");
        EXPECT_EQ(shortcuts.boundNothing(), bindsNothing);
        // Bound later in the desktop's settings, the key reaches the program.
        bus.activate("capture-screen");
        ASSERT_TRUE(waitFor([&] { return !pressed.empty(); }));
        EXPECT_EQ(pressed, std::vector<CaptureCommand>{CaptureCommand::Screen});
    }
    EXPECT_NE(unboundShortcutsAdvice(DesktopFamily::Kde).find("System Settings › Shortcuts"), std::string::npos);
}

TEST(PortalHotkeysTest, APortalThatStartsAfterTheProgram_IsUsedOnceItAppears)
{
    PrivateBus bus;  // no portal on it yet, and none the bus could start
    PortalHotkeys keys(bus.connection());
    keys.setLanguage(Language::English);
    std::vector<CaptureCommand> pressed, refused;
    keys.registerWhenOffered([&](CaptureCommand a) { pressed.push_back(a); },
                             [&](CaptureCommand a) { refused.push_back(a); });
    EXPECT_EQ(refused, (std::vector<CaptureCommand>{CaptureCommand::Screen, CaptureCommand::Window}));

    bus.startServices({});
    ASSERT_TRUE(waitFor([&] { return contains(bus.calls(), "\"BindShortcuts\""); }));
    bus.activate("capture-window");
    ASSERT_TRUE(waitFor([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<CaptureCommand>{CaptureCommand::Window});
    EXPECT_EQ(refused.size(), 2u) << "the keys were said to be missing again";
    keys.unregisterCaptureHotkeys();
    EXPECT_TRUE(waitFor([&] { return contains(bus.calls(), "Session.Close"); }));
}

TEST(GlobalShortcutsPortalTest, RefusedOrMissingBindingSaysWhy)
{
    PrivateBus bus;
    bus.startServices({"--bind-reply", "2"});
    GlobalShortcutsPortal refused(bus.connection());
    EXPECT_EQ(refused.start(Language::French, [](CaptureCommand) {}).toStdString(), "BindShortcuts was refused");

    bus.startServices({"--no-global-shortcuts"});
    EXPECT_FALSE(GlobalShortcutsPortal(bus.connection()).available());

    bus.stopServices();
    GlobalShortcutsPortal none(bus.connection());
    EXPECT_EQ(none.start(Language::French, [](CaptureCommand) {}).toStdString(), "no desktop portal on the session bus");
}

TEST(HostRegistryTest, TheProgramIsRegisteredOnceBeforeItsFirstPortalCall)
{
    PrivateBus bus;
    bus.startServices({"--host-registry"});
    for (int run = 0; run < 2; ++run) {
        GlobalShortcutsPortal shortcuts(bus.connection());
        EXPECT_EQ(shortcuts.start(Language::English, [](CaptureCommand) {}).toStdString(), "");
        shortcuts.stop();
    }
    const auto calls = bus.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.front().find("{\"method\": \"Register\", \"app_id\": \"fr.orvandine.pixalune\""), std::string::npos)
        << calls.front();
    int registrations = 0;
    for (const std::string& call : calls) registrations += call.find("\"Register\"") != std::string::npos;
    EXPECT_EQ(registrations, 1);
    EXPECT_TRUE(contains(calls, "\"BindShortcuts\""));

    // Once the connection has called the portal, the registry refuses it, and says so.
    const std::string late = registerWithHostPortal(bus.connection(), kApplicationId).toStdString();
    EXPECT_NE(late.find("org.freedesktop.portal.Error.Failed: Connection already associated"), std::string::npos) << late;
}

TEST(HostRegistryTest, PortalsWithoutTheRegistryAreUsedAsBefore)
{
    PrivateBus bus;
    bus.startServices({});
    EXPECT_EQ(registerWithHostPortal(bus.connection(), kApplicationId).toStdString(), "");
    GlobalShortcutsPortal shortcuts(bus.connection());
    EXPECT_EQ(shortcuts.start(Language::English, [](CaptureCommand) {}).toStdString(), "");
    EXPECT_TRUE(contains(bus.calls(), "\"BindShortcuts\""));
    EXPECT_FALSE(contains(bus.calls(), "\"Register\""));
}

TEST(KWinWindowCaptureTest, ActiveWindowArrivesThroughThePipe)
{
    PrivateBus bus;
    bus.startServices({"--kwin-picture", "37x23"});
    KWinWindowCapture kwin(bus.connection());
    ASSERT_TRUE(kwin.available());
    const QImage got = kwin.captureActiveWindow(true, 100, 100, Language::French);
    ASSERT_EQ(got.size(), QSize(37, 23));
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(got.pixel(x, y), qRgb(x * 3 % 256, y * 5 % 256, 77)) << x << "," << y;
    const auto calls = bus.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("\"include-decoration\": true"), std::string::npos) << calls[0];
    EXPECT_NE(calls[0].find("\"include-cursor\": true"), std::string::npos) << calls[0];
}

TEST(KWinWindowCaptureTest, TheShadowMarginIsCutAway_LeavingTheWindowAndItsFrame)
{
    PrivateBus bus;
    for (const char* margins : {"64,52,64,76", "0,3,0,0", "1,0,2,0"}) {
        SCOPED_TRACE(margins);
        bus.startServices({"--kwin-picture", "37x23", "--kwin-shadow", margins});
        const QImage got = KWinWindowCapture(bus.connection()).captureActiveWindow(false, 400, 400, Language::French);
        ASSERT_EQ(got.size(), QSize(37, 23));
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(got.pixel(x, y), qRgb(x * 3 % 256, y * 5 % 256, 77)) << x << "," << y;
    }
}

TEST(KWinWindowCaptureTest, PictureNotAsAnnouncedOrTooLargeIsRefused)
{
    PrivateBus bus;
    const std::string refused = portalFailureText(PortalFailure::NoWindowCapture, Language::English);
    bus.startServices({"--kwin-picture", "37x23", "--kwin-bad-stride"});
    EXPECT_EQ(failureOf([&] { KWinWindowCapture(bus.connection()).captureActiveWindow(false, 100, 100, Language::English); }),
              refused);
    bus.startServices({"--kwin-picture", "300x20"});
    EXPECT_EQ(failureOf([&] { KWinWindowCapture(bus.connection()).captureActiveWindow(false, 100, 100, Language::English); }),
              refused);
    bus.stopServices();
    EXPECT_FALSE(KWinWindowCapture(bus.connection()).available());
}

}  // namespace
}  // namespace pixalune

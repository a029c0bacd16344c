// The application-wide error handler and the guard around every handler.
#include <gtest/gtest.h>

#include "errors/errors.h"
#include "save/save_support.h"

namespace pixalune::testing_save {
namespace {

const char* const kAdviceFr =
    "Erreur rencontrée.\r\n\r\nSous Vista, vérifiez bien que vous lancez Pixalune\r\n"
    "en tant qu'administrateur.\r\n\r\nVoir l'aide ( bouton \"?\" ).";
const char* const kAdviceEn =
    "Error encountered.\r\n\r\nUnder Windows Vista, check that you run Pixalune\r\n"
    "as an administrator.\r\n\r\nSee Help ( \"?\" button ).";

using ErrorHandler = WindowTest;

TEST_F(ErrorHandler, ConversionError_ShowsItsMessageInAnInformationBox)
{
    window->guarded([] { throw EConvertError::notAnInteger("12a"); });
    ASSERT_EQ(fake.shownDialogs.size(), 1u);
    EXPECT_EQ(fake.shownDialogs[0].text, "'12a' n'est pas une valeur entière correcte");
    EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Information);
    EXPECT_EQ(fake.shownDialogs[0].buttons, MessageButtons::Ok);
}

struct AdviceCase {
    const char* lang;
    const char* advice;
};

class ErrorHandlerAdvice : public WindowTest, public ::testing::WithParamInterface<AdviceCase> {};

// Right after the language button the advice replaces the message, once.
TEST_P(ErrorHandlerAdvice, AfterLanguageButton_ShowsAdviceOnce_ThenThePlainMessage)
{
    window->language().code = GetParam().lang;
    window->language().switchedLast = true;
    window->guarded([] { throw EIniFileException::cannotWrite("/etc/Pixalune.ini"); });
    window->guarded([] { throw EPrinter::noDefaultPrinter(); });

    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_EQ(fake.shownDialogs[0].text, GetParam().advice);
    EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Error);
    EXPECT_EQ(fake.shownDialogs[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(fake.shownDialogs[1].text, "Aucune imprimante par défaut sélectionnée");
    EXPECT_EQ(fake.shownDialogs[1].kind, MessageKind::Information);
    EXPECT_FALSE(window->language().switchedLast);
}

INSTANTIATE_TEST_SUITE_P(Languages, ErrorHandlerAdvice,
                         ::testing::Values(AdviceCase{"fr", kAdviceFr}, AdviceCase{"en", kAdviceEn},
                                           AdviceCase{"FR", kAdviceEn}, AdviceCase{"", kAdviceEn}));

// The switch changes the language before it writes the settings file, so the
// advice comes in the new language; the next error shows its own message again.
TEST_F(ErrorHandler, LanguageSwitchThatCannotWrite_ShowsEnglishAdvice_ThenPlainMessages)
{
    writeBytes(path("plain"), "x");
    fake.settingsPath = path("plain/Pixalune.ini");
    ASSERT_EQ(window->language().code, "fr");
    window->languageButton->click();
    window->guarded([] { throw EConvertError::notAnInteger("abc"); });

    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_EQ(fake.shownDialogs[0].text, kAdviceEn);
    EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Error);
    EXPECT_EQ(fake.shownDialogs[1].text, "'abc' n'est pas une valeur entière correcte");
    EXPECT_EQ(fake.shownDialogs[1].kind, MessageKind::Information);
}

// A box runs its own loop: an error raised by a hotkey meanwhile opens a second box on top.
TEST_F(ErrorHandler, SecondErrorDuringOpenBox_ShowsASecondBoxOnTop)
{
    int depth = 0, deepest = 0;
    fake.onDialog = [&](const FakePlatform::ShownDialog&) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (fake.shownDialogs.size() == 1) window->guarded([] { throw EClipboardException(); });
        --depth;
    };
    window->guarded([] { throw EConvertError::notAnInteger("x"); });

    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_EQ(fake.shownDialogs[0].text, "'x' n'est pas une valeur entière correcte");
    EXPECT_EQ(fake.shownDialogs[1].text, "Ne peut ouvrir le Presse-papiers");
    EXPECT_EQ(deepest, 2);
}

TEST_F(ErrorHandler, WhatTheHandlerChangedBeforeTheError_StaysChanged)
{
    window->guarded([this] {
        window->saveCommand().state().fileName = "/kept";
        throw EWriteError();
    });
    EXPECT_EQ(window->saveCommand().state().fileName, "/kept");
    ASSERT_EQ(fake.shownDialogs.size(), 1u);
    EXPECT_EQ(fake.shownDialogs[0].text, "Erreur d'écriture dans le flux");
}

TEST_F(ErrorHandler, AnythingThrown_IsShownAndNeverEscapes)
{
    EXPECT_NO_THROW(window->guarded([] { throw 42; }));
    EXPECT_NO_THROW(window->guarded([] { throw std::bad_alloc(); }));
    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_FALSE(fake.shownDialogs[0].text.empty());
    EXPECT_EQ(fake.shownDialogs[1].text, "Mémoire insuffisante");
}

TEST_F(ErrorHandler, FailingReport_DoesNotEscapeEither)
{
    fake.onDialog = [](const FakePlatform::ShownDialog&) { throw EClipboardException(); };
    EXPECT_NO_THROW(window->guarded([] { throw EWriteError(); }));
    EXPECT_EQ(fake.shownDialogs.size(), 1u);
}

TEST_F(ErrorHandler, ClickOnAButton_RunsThroughTheGuard)
{
    // Save with a path pending whose parent is a regular file: the click's error is shown.
    writeBytes(path("plain"), "x");
    hold(letterF());
    window->saveCommand().state().fileName = path("plain/x.bmp");
    EXPECT_NO_THROW(window->saveButton->click());
    ASSERT_EQ(fake.shownDialogs.size(), 1u);
    EXPECT_EQ(fake.shownDialogs[0].text, "Impossible de créer le fichier " + path("plain/x.bmp"));
}

// Before the window's creation ends, errors are shown as they stand, flag or not.
TEST(ErrorHandlerBeforeInstall, DefaultDisplay_ShowsTheMessage_AndLeavesTheFlag)
{
    FakePlatform fake;
    {
        MainWindow mainWindow(fake);
        mainWindow.language().switchedLast = true;
        mainWindow.language().code = "fr";
        EXPECT_NO_THROW(mainWindow.guarded([] { throw EPrinter::noDefaultPrinter(); }));
        mainWindow.installErrorHandler();
        mainWindow.guarded([] { throw EWriteError(); });
    }
    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_EQ(fake.shownDialogs[0].text, "Aucune imprimante par défaut sélectionnée");
    EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Information);
    EXPECT_EQ(fake.shownDialogs[1].text, kAdviceFr);
    EXPECT_EQ(fake.shownDialogs[1].kind, MessageKind::Error);
}

}  // namespace
}  // namespace pixalune::testing_save

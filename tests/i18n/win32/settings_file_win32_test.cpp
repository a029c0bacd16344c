// The settings file read with Win32's calls: only a regular file is one.
#include <gtest/gtest.h>

#include "errors/errors.h"
#include "i18n/ini_file.h"
#include "i18n/settings_file.h"

namespace pixalune {
namespace {

TEST(Win32SettingsFile, TheNullDeviceIsNoSettingsFile_AndIsNotWritten)
{
    EXPECT_EQ(readSettingsFile("NUL", kProfileFileMax).status, SettingsBytes::Status::Unusable);
    EXPECT_EQ(IniFile("NUL").ReadString("Paramétrage", "Langue", "xx"), "xx");
    EXPECT_THROW(IniFile("NUL").WriteString("Paramétrage", "Langue", "en"), EIniFileException);
}

TEST(Win32SettingsFile, NamesThatAreNotUtf8OrNamedNothing_AreNoSettingsFile)
{
    EXPECT_EQ(readSettingsFile("C:\\bad\xC3(.ini", kProfileFileMax).status, SettingsBytes::Status::Unusable);
    EXPECT_EQ(readSettingsFile("C:\\no such folder\\Pixalune.ini", kProfileFileMax).status,
              SettingsBytes::Status::Missing);
}

}  // namespace
}  // namespace pixalune

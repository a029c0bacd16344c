// The process services on Windows, under Wine: the single-instance mutex seen from
// another process, and where the settings file lives.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "i18n/ini_file.h"
#include "output/win32/wide_path.h"
#include "platform/win32/win32_process.h"

namespace pixalune {
namespace {

const char* const kMutexName = "MonMutexProject1";
constexpr DWORD kChildTook = 10;
constexpr DWORD kChildRefused = 20;

// Runs this test program again as "another copy", which tries the lock and answers
// through its exit code. Bounded: a child that does not end is stopped.
DWORD lockResultInAnotherProcess()
{
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 0;
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_filter=Win32ProcessChild.DISABLED_TriesTheLock --gtest_also_run_disabled_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ::SetEnvironmentVariableW(L"PIXALUNE_LOCK_CHILD", L"1");
    const BOOL started =
        ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableW(L"PIXALUNE_LOCK_CHILD", nullptr);
    if (!started) return 0;
    DWORD code = 0;
    if (::WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(child.hProcess, &code);
    } else {
        ::TerminateProcess(child.hProcess, 1);
        ::WaitForSingleObject(child.hProcess, 10000);
    }
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    return code;
}

TEST(Win32ProcessChild, DISABLED_TriesTheLock)
{
    if (!std::getenv("PIXALUNE_LOCK_CHILD")) GTEST_SKIP();
    Win32Process process;
    std::exit(process.acquireInstanceLock(kMutexName) ? kChildTook : kChildRefused);
}

TEST(Win32Process, TheInstanceMutexRefusesASecondCopyUntilTheFirstEnds)
{
    {
        Win32Process first;
        ASSERT_TRUE(first.acquireInstanceLock(kMutexName));
        EXPECT_TRUE(first.acquireInstanceLock(kMutexName)) << "the holder asking again";
        EXPECT_EQ(lockResultInAnotherProcess(), kChildRefused);
        Win32Process second;
        EXPECT_FALSE(second.acquireInstanceLock(kMutexName));
    }
    // The first copy has gone: the next one starts.
    EXPECT_EQ(lockResultInAnotherProcess(), kChildTook);
}

TEST(Win32Process, TheSettingsFileIsInTheUsersRoamingAppData_AndCanBeWritten)
{
    wchar_t appData[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    Win32Process process;
    const std::string path = process.settingsFilePath();
    EXPECT_EQ(::CompareStringOrdinal(wideFromUtf8(path)->c_str(), -1, (std::wstring(appData) + L"\\Pixalune.ini").c_str(),
                                     -1, TRUE),
              CSTR_EQUAL)
        << path;
    ::DeleteFileW(wideFromUtf8(path)->c_str());
    IniFile(path).WriteString("Paramétrage", "Langue", "en");
    EXPECT_EQ(IniFile(path).ReadString("Paramétrage", "Langue", "xx"), "en");
    EXPECT_TRUE(::DeleteFileW(wideFromUtf8(path)->c_str()));
}

}  // namespace
}  // namespace pixalune

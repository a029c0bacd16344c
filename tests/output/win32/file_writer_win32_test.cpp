// The file writer with Win32's calls: whole or not at all, the old file kept on any
// failure, no temporary left, names in any script.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "output/file_writer.h"
#include "output/file_writer_test_support.h"
#include "output/win32/wide_path.h"

namespace pixalune {
namespace {

using testing_support::readFile;
using testing_support::ScratchFolder;
using testing_support::writeFile;

const std::vector<std::uint8_t> kOld{'o', 'l', 'd', '\n'};

// Each byte is i*7 plus i/251, modulo 256; e.g. byte 251 is 1757 + 1 = 1758, which stores 222.
std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Writes `bytes`, in pieces as the writers do, then fails when asked to.
std::function<void(ByteSink&)> producing(const std::vector<std::uint8_t>& bytes, bool failAtEnd = false)
{
    // The lambda captures bytes by value, so it stays valid after the caller's vector is gone.
    return [bytes, failAtEnd](ByteSink& sink) {
        const std::size_t half = bytes.size() / 2;
        // Half goes through write and the rest through writeGathered with a single span, so both
        // sink paths carry data.
        sink.write(bytes.data(), half);
        const ByteSpan rest{bytes.data() + half, bytes.size() - half};
        sink.writeGathered(&rest, 1);
        // Thrown only after the whole content has reached the sink.
        if (failAtEnd) throw EWriteError();
    };
}

// Returns the Win32 attribute bits of a file given by its UTF-8 path.
DWORD attributesOf(const std::string& path) { return ::GetFileAttributesW(wideFromUtf8(path)->c_str()); }

TEST(Win32FileWriter, WritesNewAndExistingFiles_UnderTheirOwnNames_LeavingNothingElse)
{
    const struct {
        const char* name;
        bool exists;
        std::size_t size;
    } cases[] = {
        {"shot.png", false, 10},
        {"shot.png", true, 300000},  // larger than the sink's buffer
        {"capture été.bmp", false, 70000},
        {"capture été.bmp", true, 0},
        {"画面 ÿ€.gif", false, 5},
        {"画面 ÿ€.gif", true, 5},
    };
    // Each case gets a fresh folder, so names() shows exactly what the writer left.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.exists ? ", over an old file" : ", new"));
        ScratchFolder folder;
        const std::string path = folder.path(c.name);
        if (c.exists) writeFile(path, kOld);
        const std::vector<std::uint8_t> bytes = pattern(c.size);
        writeFileReplacing(path, producing(bytes));
        // In the zero-size case over an old file, an empty file must replace the old one.
        EXPECT_EQ(readFile(path), bytes);
        // Only the target name remains: no temporary is left beside it.
        EXPECT_EQ(folder.names(), std::vector<std::string>{c.name});
        // The hidden temporary's attribute does not come along.
        EXPECT_EQ(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN, 0u);
    }
}

TEST(Win32FileWriter, BackslashesAndSlashesBothSeparateFolders)
{
    ScratchFolder folder;
    std::string windowsStyle = folder.path("a.bmp");
    // Turns every forward slash of the path into a backslash.
    for (char& c : windowsStyle)
        if (c == '/') c = '\\';
    writeFileReplacing(windowsStyle, producing(pattern(3)));
    EXPECT_EQ(readFile(folder.path("a.bmp")), pattern(3));
}

TEST(Win32FileWriter, FailedWriteKeepsTheOldFile_AndRemovesTheTemporary)
{
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "over an old file" : "new");
        ScratchFolder folder;
        const std::string path = folder.path("vieux é.jpg");
        if (exists) writeFile(path, kOld);
        // The producer writes all 200000 bytes, then throws; the same EWriteError must reach the
        // caller.
        EXPECT_THROW(writeFileReplacing(path, producing(pattern(200000), true)), EWriteError);
        // A new file leaves the folder empty; an old file remains on its own.
        EXPECT_EQ(folder.names(), exists ? std::vector<std::string>{"vieux é.jpg"} : std::vector<std::string>{});
        if (exists) {
            EXPECT_EQ(readFile(path), kOld);
        }
    }
}

TEST(Win32FileWriter, FileHeldOpenByAnotherProgram_IsACreateError_AndKeepsItsContent)
{
    ScratchFolder folder;
    const std::string path = folder.path("held.png");
    writeFile(path, kOld);
    // Opened with no sharing, as an editor that locks its file does.
    const HANDLE held = ::CreateFileW(wideFromUtf8(path)->c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        // The other handle was opened with share mode 0, so any further open of the file is
        // refused while it stays open.
        writeFileReplacing(path, producing(pattern(100)));
        ADD_FAILURE() << "a file held without sharing was replaced";
    } catch (const EFCreateError& e) {
        // The message names the path exactly as it was passed in.
        EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + path);
    }
    ::CloseHandle(held);
    // Checked after the handle is closed, when the file can be read again.
    EXPECT_EQ(readFile(path), kOld);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"held.png"});
}

TEST(Win32FileWriter, PlacesThatCannotHoldTheFile_AreCreateErrorsNamingThePath)
{
    ScratchFolder folder;
    writeFile(folder.path("plain"), kOld);
    ASSERT_TRUE(::CreateDirectoryW(wideFromUtf8(folder.path("dossier"))->c_str(), nullptr));
    writeFile(folder.path("lecture seule.bmp"), kOld);
    ASSERT_TRUE(::SetFileAttributesW(wideFromUtf8(folder.path("lecture seule.bmp"))->c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string cases[] = {
        folder.path("plain") + "/inside.bmp",  // the parent is a file
        folder.path("missing") + "/inside.bmp",
        folder.path("dossier"),  // a folder in the file's place
        folder.path("dossier") + "/",
        folder.path("lecture seule.bmp"),
        folder.path("bad\xC3(utf8).bmp"),  // not UTF-8: no such name can be made
        "",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        try {
            writeFileReplacing(path, producing(pattern(10)));
            ADD_FAILURE() << "written";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + path);
        }
    }
    // After all seven failures only the three prepared entries remain, and the two files keep
    // their content.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"dossier", "lecture seule.bmp", "plain"}));
    EXPECT_EQ(readFile(folder.path("plain")), kOld);
    EXPECT_EQ(readFile(folder.path("lecture seule.bmp")), kOld);
    ::SetFileAttributesW(wideFromUtf8(folder.path("lecture seule.bmp"))->c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32FileWriter, TheNullDeviceIsWrittenInPlace)
{
    ScratchFolder folder;
    const std::wstring folderWide = *wideFromUtf8(folder.root());
    wchar_t previous[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    // NUL is written from inside the scratch folder, so a file wrongly created under that name
    // would show up in names().
    ASSERT_TRUE(::SetCurrentDirectoryW(folderWide.c_str()));
    bool written = false;
    try {
        writeFileReplacing("NUL", producing(pattern(100000)));
        written = true;
    } catch (const Exception& e) {
        ADD_FAILURE() << e.what();
    }
    ::SetCurrentDirectoryW(previous);
    EXPECT_TRUE(written);
    // The device is written directly: no temporary or other file is left in the folder.
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pixalune

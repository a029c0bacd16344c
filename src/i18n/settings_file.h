// Reading the settings file whole, in the one way it may be read: a regular file of a
// bounded size, opened so that a pipe or a device in its place never holds the
// program up.
#pragma once

#include <cstddef>
#include <string>

namespace pixalune {

// What reading the settings file found.
struct SettingsBytes {
    enum class Status { Read, Missing, Unusable } status = Status::Missing;
    std::string contents;
};

// The whole file (path in UTF-8) when it is a regular file of at most `maxBytes` bytes
// that can be read to its end; Missing when nothing has that name, Unusable otherwise.
// settings_file.cpp reads it with POSIX calls, win32/settings_file_win32.cpp with Win32's.
SettingsBytes readSettingsFile(const std::string& path, std::size_t maxBytes);

}  // namespace pixalune

// Writing a file so that a failure never destroys the file it was to replace.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "output/byte_sink.h"
#include "output/file_sink.h"

namespace pixalune {

// Writes a file so that it is whole or not there at all, and private until it is whole.
// Paths are UTF-8 on every system.
// The bytes go to a new file in the target's folder: unnamed (O_TMPFILE), or where the
// file system cannot make one, a hidden name that only the user can open. Once every
// byte is on disk it gets the final mode and then the target's name, by a rename over
// an existing file. A process killed on the way leaves no unnamed file behind.
// The target is found by resolveWriteTarget(): a symbolic link is written through to
// its target, the link itself kept, where the kernel's rule for shared folders allows.
// On any error the new file is removed, an existing file is left exactly as it was,
// and the error is rethrown.
// A file that cannot be created (or a link that is refused): EFCreateError with `path`
// as given. A write that stores fewer bytes than asked: EWriteError.
// An existing file keeps its permission bits; a new one gets 0666 less the umask.
// An existing character device (/dev/null) is written in place; any other file that
// is not a regular file (a pipe, a socket, a folder) is an EFCreateError, raised
// without waiting for a reader.
// On Windows (file_writer_win32.cpp) the same guarantees are kept with that system's
// calls; what differs is said there.
void writeFileReplacing(const std::string& path, const std::function<void(ByteSink&)>& produce);

// The file a write to `path` would replace, named as the question before it names it:
// the typed path, or a link's target. Nothing when no file is there, or when the path
// names a folder (the write then fails with the create error). A link the writer
// refuses raises EFCreateError naming `path`, before any question.
std::optional<std::string> fileToReplace(const std::string& path);

#ifndef _WIN32
// How the new file is made; the second way is what a file system without unnamed
// files gets, and what the tests use to check it.
enum class TemporaryKind { Unnamed, NamedOnly };
void writeFileReplacing(const std::string& path, const std::function<void(ByteSink&)>& produce,
                        TemporaryKind kind);
#endif

}  // namespace pixalune

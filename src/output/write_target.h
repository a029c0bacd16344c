// Where a write to a path really lands: symbolic links are followed only where the
// kernel's protection for shared folders (fs.protected_symlinks) would follow them.
#pragma once

#include <string>
#include <sys/stat.h>

#include "platform/posix/file_descriptor.h"

namespace pixalune {

// The file a write creates or replaces, held by its folder so that later steps act
// on the folder that was checked, whatever happens to the path's links meanwhile.
struct WriteTarget {
    FileDescriptor folder;   // O_PATH descriptor of the folder holding the file
    std::string name;        // the file's name in that folder
    std::string path;        // the file's path, for messages: the typed path or a link's target
    bool exists = false;
    struct stat status {};   // when it exists: its type and mode (never a link)
};

// Follows the symbolic links of `path`'s last component, as the kernel does when it
// opens a file, and with its rule for shared folders: in a folder that is both sticky
// and writable by everyone (/tmp), a link is followed only when it belongs to the user
// or to the folder's owner; anyone else could have planted it there. The rule holds
// whatever the system's own setting, so a save never depends on it.
// Raises EFCreateError naming `path` for a link the rule refuses, for a link whose
// target does not exist (a file is never created through a link), for a loop of links
// and when the folder cannot be reached.
WriteTarget resolveWriteTarget(const std::string& path);

}  // namespace pixalune

// The one folder where this user's private run-time files live: the single-instance
// lock, and anything else only this user's copies of the program may touch.
#pragma once

#include <string>
#include <sys/types.h>

namespace pixalune {

// Where a private folder may be found, in the order they are tried.
struct PrivateDirectoryPlaces {
    std::string runtimeDirectory;  // $XDG_RUNTIME_DIR, used when it is the user's own
    std::string sharedTemporary;   // a folder every user can write, normally /tmp
    std::string home;              // the user's home folder
    std::string hostName;          // a home folder may be shared by several machines
    uid_t user = 0;
};

// A folder no one but `user` can change: a folder (reached through links), owned by
// the user, that neither its group nor anyone else may write to.
bool isFolderOnlyUserCanWrite(const std::string& path, uid_t user);

// The places of the calling process: its environment, /tmp, its home folder.
PrivateDirectoryPlaces currentPrivateDirectoryPlaces();

// The session's runtime directory when it belongs to the user and no one else may
// write to it; else a folder of our
// own in the shared temporary folder (created with mode 0700); else, when someone
// else holds that name there (a folder, a link or a file they planted), a folder of
// our own under the home folder, so that the single-instance lock still holds.
// Whatever was planted is left alone: nothing is written through it. A folder is
// used only when it is a real folder (not a link), the user's own and closed to
// others. Empty when none can be had.
std::string userPrivateDirectory(const PrivateDirectoryPlaces& places);
std::string userPrivateDirectory();

}  // namespace pixalune

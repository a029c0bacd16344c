#include "platform/user_directory.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixalune {

namespace {

// A folder that only `user` can reach: a real folder, not a link, owned by the user,
// with no access for anyone else.
bool isPrivateFolder(const std::string& path, uid_t user)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & 077) == 0;
}

// `path` as a private folder, made if missing; empty when something else holds the name.
std::string privateFolder(const std::string& path, uid_t user)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return isPrivateFolder(path, user) ? path : std::string();
}

std::string homeOf(uid_t user)
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(user); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

}  // namespace

bool isFolderOnlyUserCanWrite(const std::string& path, uid_t user)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user &&
           (st.st_mode & 022) == 0;
}

PrivateDirectoryPlaces currentPrivateDirectoryPlaces()
{
    PrivateDirectoryPlaces places;
    places.user = ::getuid();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) places.runtimeDirectory = runtime;
    places.sharedTemporary = "/tmp";
    places.home = homeOf(places.user);
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) places.hostName = host;
    return places;
}

std::string userPrivateDirectory(const PrivateDirectoryPlaces& places)
{
    if (isFolderOnlyUserCanWrite(places.runtimeDirectory, places.user)) return places.runtimeDirectory;
    const std::string user = std::to_string(places.user);
    if (std::string dir = privateFolder(places.sharedTemporary + "/pixalune-" + user, places.user); !dir.empty())
        return dir;
    // The home folder may be shared between machines: each has its own lock.
    if (places.home.empty()) return {};
    const std::string cache = places.home + "/.cache";
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return {};
    const std::string host = places.hostName.empty() ? "localhost" : places.hostName;
    return privateFolder(cache + "/pixalune-" + host + "-" + user, places.user);
}

std::string userPrivateDirectory() { return userPrivateDirectory(currentPrivateDirectoryPlaces()); }

}  // namespace pixalune

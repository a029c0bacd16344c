#include "app/resident_program.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pixalune {

namespace {

// The program's place relative to the launcher's folder: the build folder keeps it
// in a folder of its own beside the launcher; an installation keeps it where the
// build's install rules put it.
constexpr const char* kBuildTreeProgram = "libexec/pixalune/pixalune";
constexpr const char* kInstalledProgram = PIXALUNE_INSTALLED_PROGRAM;

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The launcher's own file, whatever name or link it was started through.
std::string launcherPath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::vector<std::string> residentProgramCandidates(const std::string& launcher)
{
    const std::string folder = folderOf(launcher);
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return {prefix + kBuildTreeProgram, prefix + kInstalledProgram};
}

int startResidentProgram(char** argv)
{
    const std::string launcher = launcherPath();
    if (launcher.empty()) {
        std::fprintf(stderr, "pixalune: cannot find the launcher's own file: %s\n", std::strerror(errno));
        return 1;
    }
    const std::vector<std::string> candidates = residentProgramCandidates(launcher);
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), X_OK) != 0) continue;
        execv(candidate.c_str(), argv);
        std::fprintf(stderr, "pixalune: cannot start %s: %s\n", candidate.c_str(), std::strerror(errno));
        return 1;
    }
    std::fprintf(stderr, "pixalune: cannot start %s: %s\n", candidates.back().c_str(), std::strerror(ENOENT));
    return 1;
}

}  // namespace pixalune

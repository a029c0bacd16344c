// The resident program behind the `pixalune` command. The command itself is a small
// launcher that answers --help, --version and --capture without loading Qt or a
// window system, and replaces itself with the program for everything else.
#pragma once

#include <string>
#include <vector>

namespace pixalune {

// Where the program may be, beside the launcher at `launcherPath`, in the order
// tried: the build folder's layout, then the installed one (bin/ and libexec/).
std::vector<std::string> residentProgramCandidates(const std::string& launcherPath);

// Replaces this process with the first candidate that can be run, with the same
// arguments and environment (the process id stays, so whoever started the command
// keeps following the program). Returns only on failure, with one line on standard
// error and the exit status.
int startResidentProgram(char** argv);

}  // namespace pixalune

// The `pixalune` command: answers --help, --version and --capture itself, so that a
// key bound to `pixalune --capture screen` reaches the running copy without loading
// Qt or a window system first, and starts the resident program for anything else.
#include "app/command_line.h"
#include "app/quick_answers.h"
#include "app/resident_program.h"

int main(int argc, char** argv)
{
    using namespace pixalune;
    if (const auto status = answerWithoutWindows(parseCommandLine(argc, argv))) return *status;
    return startResidentProgram(argv);
}

// The capture command's outcome told to the user, the same on every system.
#include "app/capture_client.h"

namespace pixalune {

std::string describeAnswer(const CaptureAnswer& answer, CaptureCommand command)
{
    const std::string what = command == CaptureCommand::ShowWindow
                                 ? std::string("the request to show its window")
                                 : "--capture " + std::string(captureCommandWord(command));
    switch (answer.outcome) {
    case CaptureAnswer::Outcome::Done:
        return {};
    case CaptureAnswer::Outcome::NotRunning:
        return "Pixalune is not running; start it, then run " + what + " again (" +
               (answer.path.empty() ? answer.detail : answer.path + ": " + answer.detail) + ")";
    case CaptureAnswer::Outcome::Unreachable:
        return "cannot ask the running Pixalune for " + what + " at " + answer.path + ": " + answer.detail;
    case CaptureAnswer::Outcome::Refused:
        return "the Pixalune listening at " + answer.path + " belongs to another user and refused " + what;
    case CaptureAnswer::Outcome::Failed:
        return what + " failed: " + answer.detail;
    case CaptureAnswer::Outcome::Rejected:
        return "the running Pixalune did not understand " + what + ": " + answer.detail;
    case CaptureAnswer::Outcome::NoAnswer:
        return "the running Pixalune did not answer " + what +
               (answer.detail.empty() || answer.detail == "timeout" ? " in time" : " (" + answer.detail + ")");
    case CaptureAnswer::Outcome::Unexpected:
        return "the running Pixalune answered " + what + " with something unexpected";
    }
    return {};
}

}  // namespace pixalune

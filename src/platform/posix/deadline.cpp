#include "platform/posix/deadline.h"

#include <cerrno>
#include <poll.h>

namespace pixalune {

int millisecondsLeft(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

PollResult pollUntil(int fd, short events, SteadyClock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready > 0) return PollResult::Ready;
        if (ready == 0) return PollResult::TimedOut;
        if (errno != EINTR) return PollResult::Failed;
    }
}

}  // namespace pixalune

// Waiting on a descriptor for at most a fixed time, however often the wait is interrupted.
#pragma once

#include <chrono>

namespace pixalune {

using SteadyClock = std::chrono::steady_clock;

// What is left until `deadline`, in whole milliseconds for poll(); 0 once it has passed.
int millisecondsLeft(SteadyClock::time_point deadline);

enum class PollResult { Ready, TimedOut, Failed };

// Waits until `fd` reports one of `events` (or an error or hang-up) or the deadline
// passes. A signal does not shorten the wait. Failed leaves poll()'s errno.
PollResult pollUntil(int fd, short events, SteadyClock::time_point deadline);

}  // namespace pixalune

// The end of the program: the event loop stops once the current handler returns.
#pragma once

#include <functional>

namespace pixalune {

void terminateApplication();
// Replaces what terminateApplication does (tests record the request instead);
// an empty function restores the normal end.
void setTerminateHandler(std::function<void()> handler);

}  // namespace pixalune

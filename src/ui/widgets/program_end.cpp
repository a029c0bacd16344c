#include "ui/widgets/program_end.h"

#include <QCoreApplication>

namespace pixalune {

namespace {
std::function<void()>& terminateHandler()
{
    static std::function<void()> handler;
    return handler;
}
}  // namespace

void terminateApplication()
{
    if (terminateHandler()) {
        terminateHandler()();
        return;
    }
    // The loop ends once the running handler returns to it.
    QCoreApplication::quit();
}

void setTerminateHandler(std::function<void()> handler) { terminateHandler() = std::move(handler); }

}  // namespace pixalune

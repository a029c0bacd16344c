#include "platform/qt/qt_process.h"

#include <QApplication>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/user_directory.h"

namespace pixalune {

QtProcess::~QtProcess()
{
    if (lockFd_ >= 0) ::close(lockFd_);
}

// The lock is a kernel lock on a per-user file: the system drops it when the
// process dies, however it dies, so a crashed copy never blocks the next start.
bool QtProcess::acquireInstanceLock(const std::string& name)
{
    if (lockFd_ >= 0) return true;
    const std::string dir = userPrivateDirectory();
    if (dir.empty()) {
        // Nowhere private to hold a lock: start as if alone, but say so.
        std::fprintf(stderr, "pixalune: no private folder for the single-instance lock; another copy may run\n");
        return true;
    }
    const std::string path = dir + "/" + name + ".lock";
    // Not through a link: whatever is planted at the lock's name is left as it is.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "pixalune: cannot open the single-instance lock %s: %s; another copy may run\n",
                     path.c_str(), std::strerror(errno));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return false;
        std::fprintf(stderr, "pixalune: cannot take the single-instance lock %s: %s; another copy may run\n",
                     path.c_str(), std::strerror(error));
        return true;
    }
    lockFd_ = fd;
    lockFolder_ = dir;
    return true;
}

void QtProcess::beep() { QApplication::beep(); }

void QtProcess::sleep(int milliseconds)
{
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void QtProcess::processMessages() { QCoreApplication::processEvents(); }

void QtProcess::flushDisplay() { QCoreApplication::processEvents(); }

void QtProcess::openUrl(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

std::string QtProcess::settingsFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (dir + QStringLiteral("/Pixalune.ini")).toStdString();
}

}  // namespace pixalune

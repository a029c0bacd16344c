#include "platform/portal/portal_picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixalune {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

PortalPicture failure(PortalPictureFault fault) { return PortalPicture{QImage(), fault}; }

std::uint32_t bigEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// The whole file through a descriptor known to be a regular file of at most
// `maxBytes`.
std::optional<PortalPictureFault> readRegularFile(int fd, std::int64_t maxBytes, QByteArray& data)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return PortalPictureFault::NotRegular;
    if (st.st_size > maxBytes) return PortalPictureFault::TooLarge;
    data.resize(static_cast<qsizetype>(st.st_size));
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    if (done != data.size()) return PortalPictureFault::Truncated;
    return std::nullopt;
}

}  // namespace

bool pngStreamIsComplete(const QByteArray& data)
{
    qsizetype at = 8;
    while (data.size() - at >= 12) {
        const std::uint32_t length = bigEndian32(data.constData() + at);
        if (length > static_cast<std::uint32_t>(data.size() - at - 12)) return false;
        if (std::memcmp(data.constData() + at + 4, "IEND", 4) == 0) return true;
        at += 12 + static_cast<qsizetype>(length);
    }
    return false;
}

void discardPortalFile(const QString& uri)
{
    const QUrl url(uri);
    if (!url.isLocalFile()) return;
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.constData());
}

PortalPicture takePortalPicture(const QString& uri, int maxWidth, int maxHeight, std::int64_t maxFileBytes)
{
    const QUrl url(uri);
    if (!url.isLocalFile()) return failure(PortalPictureFault::NotLocal);
    const QByteArray path = QFile::encodeName(url.toLocalFile());

    // Not through a link, and never waiting on a pipe put in the file's place.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return failure(errno == ELOOP ? PortalPictureFault::NotRegular : PortalPictureFault::Missing);
    QByteArray data;
    const std::optional<PortalPictureFault> readFault = readRegularFile(fd, maxFileBytes, data);
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (regular) ::unlink(path.constData());
    if (readFault) return failure(*readFault);

    if (data.size() < 8 || std::memcmp(data.constData(), kPngSignature, 8) != 0)
        return failure(PortalPictureFault::NotPng);
    if (!pngStreamIsComplete(data)) return failure(PortalPictureFault::Truncated);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid()) return failure(PortalPictureFault::NotPng);
    if (size.width() > maxWidth || size.height() > maxHeight) return failure(PortalPictureFault::TooLarge);
    QImage image;
    if (!reader.read(&image) || image.isNull()) return failure(PortalPictureFault::Truncated);
    return PortalPicture{image, std::nullopt};
}

}  // namespace pixalune

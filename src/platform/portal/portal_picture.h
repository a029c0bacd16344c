// The picture file a desktop portal hands back: read once, checked, then deleted.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

#include "i18n/portal_texts.h"

namespace pixalune {


struct PortalPicture {
    QImage image;                              // null when there is a fault
    std::optional<PortalPictureFault> fault;
};

// Reads the PNG at `uri` (a file: URI), refusing anything that is not a regular
// file, is larger than `maxFileBytes`, is not a PNG, is cut short, or shows more
// than `maxWidth` x `maxHeight` pixels; nothing else is read. The file is deleted
// whenever it was a regular file, since the portal made it for us alone.
PortalPicture takePortalPicture(const QString& uri, int maxWidth, int maxHeight, std::int64_t maxFileBytes);

// Removes the file at `uri` (a file: URI) when it is a regular file, not through a
// link: a picture the portal made for a request nobody waits for any more.
void discardPortalFile(const QString& uri);

// True when the chunks of the PNG stream in `data` run from the signature to IEND
// without being cut short.
bool pngStreamIsComplete(const QByteArray& data);

}  // namespace pixalune

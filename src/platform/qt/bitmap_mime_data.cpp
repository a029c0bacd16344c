#include "platform/qt/bitmap_mime_data.h"

#include <cstdio>
#include <exception>

#include "output/byte_sink.h"
#include "output/png/clipboard_png.h"
#include "platform/qt/bitmap_image.h"

namespace pixalune {

namespace {

const QString kQtImageFormat = QStringLiteral("application/x-qt-image");
const QString kPngFormat = QStringLiteral("image/png");

}  // namespace

QStringList BitmapMimeData::formats() const { return {kQtImageFormat, kPngFormat}; }

bool BitmapMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == kQtImageFormat || mimeType == kPngFormat;
}

QVariant BitmapMimeData::retrieveData(const QString& mimeType, QMetaType) const
{
    if (mimeType == kPngFormat) return QVariant(png());
    if (mimeType != kQtImageFormat) return {};
    return QVariant(toOwnQImage(*bitmap_));
}

// Nothing may be thrown into Qt's event loop: a PNG that cannot be made is said on
// standard error, and Qt then makes one from the image form itself.
QByteArray BitmapMimeData::png() const
{
    if (!png_.isEmpty()) return png_;
    try {
        MemorySink sink;
        writeClipboardPng(*bitmap_, sink);
        png_ = QByteArray(reinterpret_cast<const char*>(sink.bytes().data()), static_cast<qsizetype>(sink.bytes().size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pixalune: the clipboard's PNG could not be made: %s\n", e.what());
    }
    return png_;
}

}  // namespace pixalune

// What the clipboard holds for a capture under Qt: the bitmap, which Qt turns into
// an image when another program pastes. The PNG form, which most programs take, is
// ours: made for speed (Qt's own would be zlib's), once however often it is asked for.
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <memory>

#include "image/bitmap.h"

namespace pixalune {

class BitmapMimeData : public QMimeData {
public:
    explicit BitmapMimeData(std::shared_ptr<const Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}
    const std::shared_ptr<const Bitmap>& bitmap() const { return bitmap_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray png() const;

    std::shared_ptr<const Bitmap> bitmap_;
    mutable QByteArray png_;
};

}  // namespace pixalune

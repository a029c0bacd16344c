#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <memory>

#include "errors/errors.h"
#include "platform/qt/bitmap_image.h"
#include "platform/qt/bitmap_mime_data.h"

namespace pixalune {

namespace {

QClipboard* systemClipboard()
{
    QClipboard* c = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    if (!c) throw EClipboardException();
    return c;
}

// An image from the clipboard as a bitmap in the screen's format.
Bitmap bitmapFromImage(const QImage& image, PixelFormat format)
{
    Bitmap bitmap = fromQImage(image, format);
    if (bitmap.empty()) throw EInvalidGraphic::unsupportedClipboardFormat();
    return bitmap;
}

}  // namespace

QtClipboard::QtClipboard(std::function<PixelFormat()> screenFormat) : screenFormat_(std::move(screenFormat)) {}

QtClipboard::~QtClipboard() { QObject::disconnect(ownershipWatch_); }

bool QtClipboard::stillOurs(QClipboard* c) const
{
    return offered_ && bitmap_ && c->ownsClipboard() && c->mimeData() == offered_;
}

void QtClipboard::forget()
{
    offered_ = nullptr;
    bitmap_.reset();
}

void QtClipboard::setBitmap(const Bitmap& bitmap)
{
    takeBitmap(bitmap.empty() ? Bitmap() : Bitmap(bitmap));
}

void QtClipboard::takeBitmap(Bitmap&& bitmap)
{
    // A picture without pixels cannot be offered: the clipboard is just emptied.
    if (bitmap.empty()) {
        clear();
        return;
    }
    QClipboard* c = systemClipboard();
    auto copy = std::make_shared<const Bitmap>(std::move(bitmap));
    auto* data = new BitmapMimeData(copy);
    c->setMimeData(data);
    // The server refuses the ownership when another program holds the clipboard with a later time.
    if (!c->ownsClipboard() || c->mimeData() != data) {
        forget();
        throw EClipboardException();
    }
    offered_ = data;
    bitmap_ = std::move(copy);
    if (!ownershipWatch_) {
        // Once another program takes the clipboard our copy is no longer needed.
        ownershipWatch_ = QObject::connect(c, &QClipboard::changed, c, [this, c](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard && !stillOurs(c)) forget();
        });
    }
}

bool QtClipboard::hasBitmap()
{
    QClipboard* c = systemClipboard();
    if (stillOurs(c)) return true;
    const QMimeData* data = c->mimeData();
    return data && data->hasImage();
}

Bitmap QtClipboard::bitmap()
{
    QClipboard* c = systemClipboard();
    const PixelFormat format = screenFormat_();
    // Still ours: a copy of our own bitmap, without an image conversion.
    if (stillOurs(c)) {
        if (bitmap_->format() == format) return *bitmap_;
        return bitmapFromImage(toOwnQImage(*bitmap_), format);
    }
    const QMimeData* data = c->mimeData();
    if (!data) throw EClipboardException();
    if (!data->hasImage()) throw EInvalidGraphic::unsupportedClipboardFormat();
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) throw EInvalidGraphic::unsupportedClipboardFormat();
    return bitmapFromImage(image, format);
}

void QtClipboard::clear()
{
    QClipboard* c = systemClipboard();
    forget();
    c->clear();
}

}  // namespace pixalune

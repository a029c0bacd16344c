#include "ui/widgets/controls.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <qdrawutil.h>

#include "layout/layout.h"
#include "platform/qt/bitmap_image.h"
#include "ui/widgets/device_pixels.h"

namespace pixalune {

namespace {

const char* const kPointsProperty = "pixalunePoints";

// The caption in the program's form: a lone carriage return breaks the line.
QString captionToText(const QString& caption)
{
    QString t = caption;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

}  // namespace

void ReleaseClick::press(const QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) armed_ = true;
}

bool ReleaseClick::release(const QMouseEvent* event, const QRect& area)
{
    if (event->button() != Qt::LeftButton) return false;
    const bool click = armed_ && area.contains(event->position().toPoint());
    armed_ = false;
    return click;
}

// ---- fonts --------------------------------------------------------------

int fontPoints(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kPointsProperty);
        if (v.isValid()) return v.toInt();
    }
    return pixelsToPoints(widget->font().pixelSize() > 0 ? widget->font().pixelSize() : 11);
}

void setFontPoints(QWidget* widget, int points)
{
    QFont f = widget->font();
    f.setPixelSize(std::max(1, pointsToPixels(points)));
    widget->setFont(f);
    widget->setProperty(kPointsProperty, points);
}

void setControlFont(QWidget* widget, const QString& family, int points, bool bold, const QColor& colour)
{
    QFont f = widget->font();
    f.setFamily(family);
    f.setBold(bold);
    widget->setFont(f);
    setFontPoints(widget, points);
    QPalette pal = widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Active, role, colour), pal.setColor(QPalette::Inactive, role, colour);
    widget->setPalette(pal);
}

// ---- ColourButton ---------------------------------------------------

ColourButton::ColourButton(QWidget* parent) : QPushButton(parent)
{
    // Enter clicks the button that has the focus, as Space does: the capture
    // leaves the focus on Save, and a save leaves it on Minimize.
    setAutoDefault(true);
}

void ColourButton::setFaceColor(const QColor& colour)
{
    face_ = colour;
    update();
}

void ColourButton::setGlyph(const QImage& glyph)
{
    glyph_ = glyph;
    update();
}

void ColourButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool down = isDown() || isChecked();
    QPalette pal = palette();
    pal.setColor(QPalette::Button, face_);
    const QBrush faceBrush(face_);
    QRect r = rect();
    if (hasFocus() && isEnabled()) {
        // The focused button wears an extra dark outline, as a default button does.
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    qDrawWinButton(&p, r, pal, down, &faceBrush);

    const QRect content = rect().adjusted(2, 2, -2, -2).translated(down ? 1 : 0, down ? 1 : 0);
    if (!glyph_.isNull()) {
        const QPoint at(content.x() + (content.width() - glyph_.width()) / 2,
                        content.y() + (content.height() - glyph_.height()) / 2);
        p.save();
        p.setClipRect(content);
        if (!isEnabled()) p.setOpacity(0.4);
        p.drawImage(at, glyph_);
        p.restore();
    } else if (!text().isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        p.setFont(font());
        if (isEnabled()) {
            p.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
            p.drawText(content, flags, text());
        } else {
            p.setPen(Qt::white);
            p.drawText(content.translated(1, 1), flags, text());
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawText(content, flags, text());
        }
    }
    if (hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = rect().adjusted(4, 4, -4, -4);
        opt.backgroundColor = face_;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

// ---- ColourPanel ----------------------------------------------------------

ColourPanel::ColourPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
}

void ColourPanel::setBackground(const QColor& colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    update();
}

void ColourPanel::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void ColourPanel::mousePressEvent(QMouseEvent* event)
{
    click_.press(event);
    event->accept();
}

void ColourPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (click_.release(event, rect())) emit clicked();
    event->accept();
}

void ColourPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (caption_.isEmpty()) return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextShowMnemonic, caption_);
}

// ---- ClickLabel -------------------------------------------------------------

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setMargin(0);
    setIndent(0);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fitToText();
}

void ClickLabel::setCaption(const QString& caption)
{
    caption_ = caption;
    setText(captionToText(caption));
    fitToText();
}

void ClickLabel::fitToText()
{
    const QFontMetrics fm(font());
    const QStringList lines = text().split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    resize(width, fm.height() * static_cast<int>(lines.size()));
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    click_.press(event);
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (click_.release(event, rect())) emit clicked();
    event->accept();
}

void ClickLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitToText();
}

// ---- ClickGroupBox, ClickLineEdit ------------------------------------------

ClickGroupBox::ClickGroupBox(QWidget* parent) : QGroupBox(parent) {}

void ClickGroupBox::mousePressEvent(QMouseEvent* event)
{
    QGroupBox::mousePressEvent(event);
    click_.press(event);
    event->accept();
}

void ClickGroupBox::mouseReleaseEvent(QMouseEvent* event)
{
    QGroupBox::mouseReleaseEvent(event);
    if (click_.release(event, rect())) emit clicked();
    event->accept();
}

ClickLineEdit::ClickLineEdit(QWidget* parent) : QLineEdit(parent) {}

void ClickLineEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    click_.press(event);
}

void ClickLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (click_.release(event, rect())) emit clicked();
}

// ---- PictureBox -------------------------------------------------------------

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setPicture(Bitmap bitmap)
{
    bitmap_ = std::move(bitmap);
    pictureChanged();
}

Bitmap& PictureBox::canvas(PixelFormat format)
{
    if (!hasPicture() && width() > 0 && height() > 0) setPicture(Bitmap(width(), height(), format));
    return bitmap_;
}

void PictureBox::pictureChanged()
{
    displayGeneration_ = ~std::uint64_t{0};
    displaySource_ = nullptr;
    display_ = QImage();
    if (autoSize_ && !bitmap_.empty()) resize(bitmap_.width(), bitmap_.height());
    update();
}

void PictureBox::setStretchedImage(const QImage& image)
{
    stretched_ = image;
    update();
}

const QImage& PictureBox::displayImage()
{
    if (bitmap_.empty()) {
        display_ = QImage();
    } else if (display_.isNull() || displayGeneration_ != bitmap_.generation() || displaySource_ != bitmap_.data()) {
        display_ = toQImage(bitmap_);
        displayGeneration_ = bitmap_.generation();
        displaySource_ = bitmap_.data();
    }
    return display_;
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!stretched_.isNull()) {
        p.drawImage(rect(), stretched_);
    } else if (!bitmap_.empty()) {
        const qreal ratio = devicePixels_ ? devicePixelRatioF() : 1.0;
        const QImage& image = displayImage();
        const QRectF target = ratio == 1.0 ? QRectF(0, 0, image.width(), image.height())
                                           : QRectF(0, 0, image.width() / ratio, image.height() / ratio);
        if (ratio == 1.0)
            p.drawImage(QPoint(0, 0), image);
        else
            p.drawImage(target, image);
        // Qt copies the byte without colour of 32-bit pixels as it stands, and a
        // window surface that keeps alpha (Wayland's) shows the 0 a bitmap holds
        // there as transparent. Opaque black laid under the picture sets that byte
        // and changes no colour; a surface without alpha is left as it was.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        p.fillRect(target, Qt::black);
    }
}

QPoint PictureBox::eventPosition(const QMouseEvent* event) const
{
    const QPointF pos = event->position();
    if (!devicePixels_) return pos.toPoint();
    // The device pixel under the pointer: the one whose area holds the position.
    const qreal ratio = devicePixelRatioF();
    return QPoint(devicePixelAt(pos.x(), ratio), devicePixelAt(pos.y(), ratio));
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = eventPosition(event);
    click_.press(event);
    emit mouseDown(event->button(), pos.x(), pos.y());
    event->accept();
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = eventPosition(event);
    emit mouseMove(pos.x(), pos.y());
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = eventPosition(event);
    emit mouseUp(event->button(), pos.x(), pos.y());
    if (click_.release(event, rect())) emit clicked();
    event->accept();
}

}  // namespace pixalune

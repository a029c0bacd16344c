#include "ui/widgets/pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace pixalune {

QImage bannerPicture()
{
    QImage image(259, 42, QImage::Format_RGB32);
    image.fill(QColor(0xC1, 0xE7, 0xFF));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(32);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    // Antialiasing would blend the letters into the background colour, which
    // becomes transparent on screen; crisp edges keep the letters whole.
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    const QString name = QStringLiteral("PIXALUNE");
    const QRect area = image.rect();
    p.setPen(QColor(0x30, 0x40, 0x70));
    p.drawText(area.translated(3, 3), Qt::AlignCenter, name);
    p.setPen(QColor(0xFF, 0xFF, 0x00));
    p.drawText(area, Qt::AlignCenter, name);
    return image;
}

QImage programIconPicture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size > 32);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    // The dashed frame: black dashes on white, two units thick.
    p.setBrush(Qt::black);
    for (int x = 0; x < 32; x += 8) {
        p.drawRect(QRectF(x, 0, 4, 2));
        p.drawRect(QRectF(x + 4, 30, 4, 2));
        p.drawRect(QRectF(0, x + 4, 2, 4));
        p.drawRect(QRectF(30, x, 2, 4));
    }
    p.setBrush(QColor(0x10, 0x40, 0xF0));
    p.drawRect(QRectF(3, 3, 26, 26));
    // The cross-hair at the lower right.
    p.setBrush(Qt::NoBrush);
    QPen pen(Qt::white);
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const QPointF c(21.5, 21.5);
    p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() - 1.5, c.y()));
    p.drawLine(QPointF(c.x() + 1.5, c.y()), QPointF(c.x() + 7, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() - 1.5));
    p.drawLine(QPointF(c.x(), c.y() + 1.5), QPointF(c.x(), c.y() + 7));
    p.drawEllipse(c, 4.0, 4.0);
    return image;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(programIconPicture(size)));
    return icon;
}

namespace {

void drawFrenchFlag(QPainter& p, const QRect& r)
{
    const int third = r.width() / 3;
    p.fillRect(QRect(r.left(), r.top(), third, r.height()), QColor(0x00, 0x55, 0xA4));
    p.fillRect(QRect(r.left() + third, r.top(), third, r.height()), Qt::white);
    p.fillRect(QRect(r.left() + 2 * third, r.top(), r.width() - 2 * third, r.height()), QColor(0xEF, 0x41, 0x35));
}

void drawBritishFlag(QPainter& p, const QRect& r)
{
    p.save();
    p.setClipRect(r);
    p.fillRect(r, QColor(0x01, 0x21, 0x69));
    const QColor red(0xC8, 0x10, 0x2E);
    QPen white(Qt::white, 3);
    p.setPen(white);
    p.drawLine(r.topLeft(), r.bottomRight() + QPoint(1, 1));
    p.drawLine(r.bottomLeft() + QPoint(0, 1), r.topRight() + QPoint(1, 0));
    p.setPen(QPen(red, 1));
    p.drawLine(r.topLeft(), r.bottomRight() + QPoint(1, 1));
    p.drawLine(r.bottomLeft() + QPoint(0, 1), r.topRight() + QPoint(1, 0));
    const QPoint c = r.center();
    p.fillRect(QRect(r.left(), c.y() - 2, r.width(), 5), Qt::white);
    p.fillRect(QRect(c.x() - 2, r.top(), 5, r.height()), Qt::white);
    p.fillRect(QRect(r.left(), c.y() - 1, r.width(), 3), red);
    p.fillRect(QRect(c.x() - 1, r.top(), 3, r.height()), red);
    p.restore();
}

void drawDoubleArrow(QPainter& p, const QRect& r)
{
    const QColor blue(0x00, 0x00, 0xFF);
    const int y = r.center().y();
    p.fillRect(QRect(r.left() + 3, y - 1, r.width() - 6, 2), blue);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPolygon(QPolygon({QPoint(r.left(), y), QPoint(r.left() + 4, y - 4), QPoint(r.left() + 4, y + 4)}));
    p.drawPolygon(QPolygon({QPoint(r.right() + 1, y), QPoint(r.right() - 3, y - 4), QPoint(r.right() - 3, y + 4)}));
}

}  // namespace

QImage languagePicture()
{
    QImage image(50, 15, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawFrenchFlag(p, QRect(0, 2, 18, 12));
    drawDoubleArrow(p, QRect(19, 2, 12, 12));
    drawBritishFlag(p, QRect(32, 2, 18, 12));
    return image;
}

}  // namespace pixalune

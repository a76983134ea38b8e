/*
 * Draws the emblem and the tray icons with QPainter. paintEmblem works in a unit square scaled to
 * the box, so one set of shapes serves every size. emblemImage and trayIcon both paint onto
 * transparent ARGB images. The tray icon uses its own drawing on the 16-pixel grid; for Connecting
 * or Disconnected, clearAround first cuts a transparent margin, and then a ball or a red cross is
 * drawn over the lower right corner.
 */
#include "emblem.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor black(0, 0, 0);
const QColor white(255, 255, 255);
const QColor darkGrey(74, 74, 74);

// The keyhole in a unit square: a round head over a stem that widens downwards.
QPainterPath keyhole()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QPointF(0.5, 0.4), 0.15, 0.15);
    QPolygonF stem;
    stem << QPointF(0.45, 0.46) << QPointF(0.55, 0.46) << QPointF(0.61, 0.76)
         << QPointF(0.39, 0.76);
    path.addPolygon(stem);
    path.closeSubpath();
    return path;
}

QImage transparentImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // Pixels outside the disc stay fully transparent.
    image.fill(Qt::transparent);
    return image;
}

// The small keyhole, on whole pixels: a 6 × 6 head over a stem 2 pixels wide at the top.
void paintSmallEmblem(QPainter &painter, const QColor &disc)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(0, 0, 16, 16));
    painter.setBrush(white);
    painter.drawEllipse(QRectF(5, 3, 6, 6));
    QPolygonF stem;
    stem << QPointF(7, 8) << QPointF(9, 8) << QPointF(10, 13) << QPointF(6, 13);
    painter.drawPolygon(stem);
}

// Clears a margin round a badge so it stands apart from the emblem under it.
void clearAround(QPainter &painter, const QPainterPath &badge, qreal margin)
{
    painter.save();
    // Clear mode makes every covered pixel transparent whatever the brush, so Qt::black only gives
    // fillPath a brush; save and restore put the normal mode back for the badge drawn next.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPathStroker stroker;
    // A stroke 2 × margin wide reaches margin beyond the outline on each side, and uniting it with
    // the badge clears the inside too: the ball, radius 3.5 around (12, 12), clears out to radius
    // 4.5.
    stroker.setWidth(2 * margin);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    painter.fillPath(stroker.createStroke(badge).united(badge), Qt::black);
    painter.restore();
}

void paintBall(QPainter &painter)
{
    const QRectF box(8.5, 8.5, 7, 7);
    QPainterPath ball;
    ball.addEllipse(box);
    clearAround(painter, ball, 1.0);
    QRadialGradient shade(QPointF(10.8, 10.6), 5.5, QPointF(10.3, 10.1));
    shade.setColorAt(0, QColor(150, 240, 225));
    shade.setColorAt(0.45, QColor(20, 175, 160));
    shade.setColorAt(1, QColor(0, 95, 95));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawPath(ball);
}

void paintCross(QPainter &painter)
{
    QPainterPath cross;
    cross.moveTo(10, 10);
    cross.lineTo(15, 15);
    cross.moveTo(15, 10);
    cross.lineTo(10, 15);
    QPainterPathStroker stroker;
    stroker.setWidth(2.3);
    stroker.setCapStyle(Qt::SquareCap);
    // Merges the two crossing strokes into one outline, used both for the cleared margin and for
    // the fill.
    const QPainterPath shape = stroker.createStroke(cross).simplified();
    clearAround(painter, shape, 0.8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 30, 30));
    painter.drawPath(shape);
}

} // namespace

void paintEmblem(QPainter &painter, const QRectF &box, const QColor &disc, const QColor &mark)
{
    painter.save();
    painter.translate(box.topLeft());
    // From here one unit is the box's size, pen widths included: in a 100-pixel box the ring is
    // 4.5 pixels wide at radius 40.5.
    painter.scale(box.width(), box.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(0, 0, 1, 1));
    // A thin ring inside the rim makes the disc read as a seal rather than a dot.
    painter.setPen(QPen(mark, 0.045));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(0.5, 0.5), 0.405, 0.405);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawPath(keyhole());
    painter.restore();
}

QImage emblemImage(int size)
{
    QImage image = transparentImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintEmblem(painter, QRectF(0, 0, size, size), black, white);
    return image;
}

QImage trayIcon(IconLook look)
{
    QImage image = transparentImage(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only Plain keeps the black disc; the two looks with a badge get dark grey.
    paintSmallEmblem(painter, look == IconLook::Plain ? black : darkGrey);
    if (look == IconLook::Connecting)
        paintBall(painter);
    else if (look == IconLook::Disconnected)
        paintCross(painter);
    return image;
}

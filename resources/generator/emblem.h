#ifndef EMBLEM_H
#define EMBLEM_H

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

// The program's emblem is a disc with a keyhole in it, on a transparent background.

// The emblem at any size, filling box; used for the larger file icon images and the banners.
void paintEmblem(QPainter &painter, const QRectF &box, const QColor &disc, const QColor &mark);
// Black disc, white keyhole.
QImage emblemImage(int size);

enum class IconLook { Plain, Connecting, Disconnected };

// The 16 × 16 tray icons, laid out on the pixel grid so they stay sharp at that size.
QImage trayIcon(IconLook look);

#endif // EMBLEM_H

#ifndef BANNER_H
#define BANNER_H

#include <QImage>
#include <QString>

// The words on a banner: the product's name in three lines and, on the splash banner only,
// a caption below them.
struct BannerTexts
{
    QString name;
    QString line2;
    QString line3;
    QString caption;
};

// 300 × 150, 8-bit greyscale: emblem, name and the caption about connecting.
QImage splashBanner(const BannerTexts &texts);
// 195 × 118, RGB: emblem and name only, for the login window's caption.
QImage captionBanner(const BannerTexts &texts);

#endif // BANNER_H

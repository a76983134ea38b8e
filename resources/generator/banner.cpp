#include "banner.h"

#include "emblem.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

const QColor black(0, 0, 0);
const QColor white(255, 255, 255);
const QColor rule(80, 80, 80);
const QColor captionGrey(195, 195, 195);

// Where things go on one banner; the font sizes are the largest used, smaller when a text
// would not fit.
struct Layout
{
    QSize size;
    QRectF emblem;
    qreal textLeft;
    qreal textRight;
    int nameSize;
    int lineSize;
};

QFont bannerFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The largest pixel size up to pixelSize at which text fits into width.
int fittingSize(const QString &text, int pixelSize, bool bold, qreal width)
{
    while (pixelSize > 6
           && QFontMetricsF(bannerFont(pixelSize, bold)).horizontalAdvance(text) > width)
        --pixelSize;
    return pixelSize;
}

// The name and its two lines, left-aligned and centred on the emblem's height.
void paintName(QPainter &painter, const BannerTexts &texts, const Layout &layout)
{
    const qreal width = layout.textRight - layout.textLeft;
    const QFont nameFont = bannerFont(fittingSize(texts.name, layout.nameSize, true, width), true);
    // The two lines share one size, so the longer one decides it.
    const int lineSize = qMin(fittingSize(texts.line2, layout.lineSize, false, width),
                              fittingSize(texts.line3, layout.lineSize, false, width));
    const QFont lineFont = bannerFont(lineSize, false);
    const QString lines[] = {texts.name, texts.line2, texts.line3};
    const QFont fonts[] = {nameFont, lineFont, lineFont};
    // The name stands a little apart from the two lines under it.
    const qreal gap = lineSize * 0.35;

    qreal height = gap;
    for (const QFont &font : fonts)
        height += QFontMetricsF(font).height();

    qreal top = layout.emblem.center().y() - height / 2;
    painter.setPen(white);
    for (int i = 0; i < 3; ++i) {
        const QFontMetricsF metrics(fonts[i]);
        painter.setFont(fonts[i]);
        painter.drawText(QPointF(layout.textLeft, qRound(top + metrics.ascent())), lines[i]);
        top += metrics.height() + (i == 0 ? gap : 0);
    }
}

QImage paintBanner(const BannerTexts &texts, const Layout &layout)
{
    QImage image(layout.size, QImage::Format_RGB32);
    image.fill(black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintEmblem(painter, layout.emblem, white, black);
    paintName(painter, texts, layout);
    return image;
}

// Under a thin rule across the splash banner, centred.
void paintCaption(QImage &image, const QString &caption)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(rule, 1));
    painter.drawLine(QPointF(18, 123.5), QPointF(282, 123.5));
    painter.setFont(bannerFont(12, false));
    painter.setPen(captionGrey);
    painter.drawText(QRectF(18, 126, 264, 20), Qt::AlignCenter, caption);
}

} // namespace

QImage splashBanner(const BannerTexts &texts)
{
    QImage image
            = paintBanner(texts, {QSize(300, 150), QRectF(20, 12, 100, 100), 138, 284, 36, 18});
    paintCaption(image, texts.caption);
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QImage captionBanner(const BannerTexts &texts)
{
    const QImage image
            = paintBanner(texts, {QSize(195, 118), QRectF(10, 23, 72, 72), 92, 189, 25, 14});
    return image.convertToFormat(QImage::Format_RGB888);
}

#include "icofile.h"

#include <QDataStream>
#include <QIODevice>

namespace {

const int dibHeaderSize = 40;

// The AND mask: one bit per pixel, set where the pixel is fully transparent, rows padded to
// 32 bits. Windows still uses it where alpha is not drawn.
QByteArray andMask(const QImage &image)
{
    const int stride = ((image.width() + 31) / 32) * 4;
    QByteArray mask(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        const int row = image.height() - 1 - y;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                mask[row * stride + x / 8] = char(mask[row * stride + x / 8] | (0x80 >> (x % 8)));
        }
    }
    return mask;
}

// BITMAPINFOHEADER, then the colour rows bottom-up as B, G, R, A, then the AND mask. The
// height counts both bitmaps.
QByteArray dib(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QByteArray mask = andMask(image);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(dibHeaderSize) << qint32(image.width()) << qint32(2 * image.height())
        << quint16(1) << quint16(32) << quint32(0)
        << quint32(image.width() * image.height() * 4 + mask.size()) << qint32(0) << qint32(0)
        << quint32(0) << quint32(0);
    for (int y = image.height() - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
                << quint8(qAlpha(line[x]));
    }
    out.writeRawData(mask.constData(), mask.size());
    return bytes;
}

} // namespace

QByteArray icoFile(const QList<QImage> &images)
{
    QList<QByteArray> payloads;
    for (const QImage &image : images)
        payloads << dib(image);

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        // A width or height of 256 is written as 0.
        out << quint8(images[i].width() & 0xff) << quint8(images[i].height() & 0xff) << quint8(0)
            << quint8(0) << quint16(1) << quint16(32) << quint32(payloads[i].size())
            << quint32(offset);
        offset += payloads[i].size();
    }
    for (const QByteArray &payload : payloads)
        out.writeRawData(payload.constData(), payload.size());
    return bytes;
}

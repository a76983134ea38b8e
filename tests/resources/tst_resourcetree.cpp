/*
 * Checks the application's resource tree: its root holds exactly the listed files and none of them
 * is stored compressed. Each PNG must have the expected IHDR fields and decode to the same size
 * through QImage. The file icon at KORVO_FILE_ICON must be an ICO with three square 32-bit images.
 * Headers are parsed by hand from raw bytes, big-endian for PNG and little-endian for ICO, so the
 * tests check the stored bytes themselves and not only what a decoder accepts.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QResource>
#include <QTest>
#include <QtEndian>

namespace {

// Kept in sorted order, because the tree test compares it with a sorted directory listing.
const QStringList treeFiles = {
        QStringLiteral("korvo.png"),
        QStringLiteral("korvo_banner.png"),
        QStringLiteral("korvo_banner_ru.png"),
        QStringLiteral("korvo_banner_small.png"),
        QStringLiteral("korvo_banner_small_ru.png"),
        QStringLiteral("korvo_connecting.png"),
        QStringLiteral("korvo_noconnect.png"),
        QStringLiteral("locale_en.qm"),
        QStringLiteral("locale_rus.qm"),
};

enum PngColourType { Greyscale = 0, Rgb = 2, Rgba = 6 };

// The defaults (zero size, -1 fields) are what pngHeader returns for a rejected file, so every
// comparison in imageHeaders then fails.
struct PngHeader
{
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = -1;
    int colourType = -1;
    int interlace = -1;
};

// The IHDR chunk, which a PNG file must have first, right after its signature.
PngHeader pngHeader(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    PngHeader header;
    // 33 bytes is the 8-byte signature, the 4-byte length, the 4-byte type, 13 data bytes and a
    // 4-byte CRC. The length at offset 8 must be 13, and the CRC is not checked.
    if (bytes.size() < 33 || !bytes.startsWith(signature) || bytes.mid(12, 4) != "IHDR"
        || qFromBigEndian<quint32>(bytes.constData() + 8) != 13)
        return header;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    header.width = qFromBigEndian<quint32>(data + 16);
    header.height = qFromBigEndian<quint32>(data + 20);
    // Bytes 26 and 27 sit between colour type and interlace and are not read.
    header.bitDepth = data[24];
    header.colourType = data[25];
    header.interlace = data[28];
    return header;
}

// Neither helper checks bounds, so callers test the size first.
quint16 word(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 dword(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

class TestResourceTree : public QObject
{
    Q_OBJECT

private slots:
    void treeHoldsExactlyTheNineFiles();
    void filesAreStoredUncompressed_data();
    void filesAreStoredUncompressed();
    void imageHeaders_data();
    void imageHeaders();
    void fileIconHoldsThreeSizesWithAlpha();
};

void TestResourceTree::treeHoldsExactlyTheNineFiles()
{
    // Only the files: Qt's own libraries register folders of their own at the root.
    QStringList files = QDir(QStringLiteral(":/")).entryList(QDir::Files | QDir::Hidden);
    // Sorted so the comparison does not depend on the order entryList returns.
    files.sort();
    QCOMPARE(files, treeFiles);
}

void TestResourceTree::filesAreStoredUncompressed_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &file : treeFiles)
        QTest::newRow(qPrintable(file)) << QStringLiteral(":/") + file;
}

void TestResourceTree::filesAreStoredUncompressed()
{
    QFETCH(QString, path);
    const QResource resource(path);
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
}

void TestResourceTree::imageHeaders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colourType");

    QTest::newRow("icon") << ":/korvo.png" << 16 << 16 << int(Rgba);
    QTest::newRow("connecting icon") << ":/korvo_connecting.png" << 16 << 16 << int(Rgba);
    QTest::newRow("disconnected icon") << ":/korvo_noconnect.png" << 16 << 16 << int(Rgba);
    QTest::newRow("splash banner") << ":/korvo_banner.png" << 300 << 150 << int(Greyscale);
    QTest::newRow("Russian splash banner")
            << ":/korvo_banner_ru.png" << 300 << 150 << int(Greyscale);
    QTest::newRow("caption banner") << ":/korvo_banner_small.png" << 195 << 118 << int(Rgb);
    QTest::newRow("Russian caption banner")
            << ":/korvo_banner_small_ru.png" << 195 << 118 << int(Rgb);
}

void TestResourceTree::imageHeaders()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colourType);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const PngHeader header = pngHeader(file.readAll());
    // Cast to quint32 so both sides of QCOMPARE have the same type.
    QCOMPARE(header.width, quint32(width));
    QCOMPARE(header.height, quint32(height));
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.colourType, colourType);
    QCOMPARE(header.interlace, 0);

    const QImage image(path);
    QCOMPARE(image.size(), QSize(width, height));
}

void TestResourceTree::fileIconHoldsThreeSizesWithAlpha()
{
    QFile file(QStringLiteral(KORVO_FILE_ICON));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    QVERIFY(ico.size() >= 6);
    // Header words: reserved 0, type 1 and an image count of 3.
    QCOMPARE(word(ico, 0), quint16(0));
    QCOMPARE(word(ico, 2), quint16(1));
    QCOMPARE(word(ico, 4), quint16(3));

    QList<int> sizes;
    for (int i = 0; i < 3; ++i) {
        // Directory entries are 16 bytes each and follow the 6-byte header, so the third entry
        // starts at 38.
        const int entry = 6 + 16 * i;
        QVERIFY(ico.size() >= entry + 16);
        const int size = uchar(ico[entry]);
        // Width byte equals height byte, so each image is square.
        QCOMPARE(int(uchar(ico[entry + 1])), size);
        // One colour plane and 32 bits per pixel.
        QCOMPARE(word(ico, entry + 4), quint16(1));
        QCOMPARE(word(ico, entry + 6), quint16(32));
        const quint32 length = dword(ico, entry + 8);
        const quint32 offset = dword(ico, entry + 12);
        // Widened to 64 bits so offset plus length cannot wrap around.
        QVERIFY(quint64(offset) + length <= quint64(ico.size()));
        sizes << size;

        // A 32-bit DIB (colour rows, then the 1-bit mask) whose height counts both bitmaps.
        const QByteArray dib = ico.mid(offset, length);
        // Mask rows are padded to four bytes: 16 pixels need 4 bytes, and 48 need 8.
        const int maskStride = ((size + 31) / 32) * 4;
        // For size 16 this is 40 + 1024 + 64 = 1128 bytes.
        QCOMPARE(dib.size(), 40 + size * size * 4 + size * maskStride);
        QCOMPARE(dword(dib, 0), quint32(40));
        QCOMPARE(qint32(dword(dib, 4)), size);
        // The height is twice the size because it covers both the colour and mask bitmaps.
        QCOMPARE(qint32(dword(dib, 8)), 2 * size);
        QCOMPARE(word(dib, 14), quint16(32));
        // The compression field must be 0.
        QCOMPARE(dword(dib, 16), quint32(0));

        // The alpha channel is really used: clear corners round an opaque emblem. Rows run
        // bottom-up, four bytes a pixel, alpha last.
        const auto alpha = [&](int x, int y) {
            // Row y counted from the top is stored at row size-1-y, after the 40-byte header.
            return uchar(dib[40 + ((size - 1 - y) * size + x) * 4 + 3]);
        };
        QCOMPARE(int(alpha(0, 0)), 0);
        QCOMPARE(int(alpha(size - 1, size - 1)), 0);
        QCOMPARE(int(alpha(size / 2, size / 2)), 255);
    }
    // The directory must list the sizes in this order: 48, 32, then 16.
    QCOMPARE(sizes, QList<int>({48, 32, 16}));
}

QTEST_MAIN(TestResourceTree)
#include "tst_resourcetree.moc"

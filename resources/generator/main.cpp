// Draws the program's icons, banners and file icon into the folder given as the argument.
// The results are kept in the repository, so the build needs neither this program nor fonts.

#include "banner.h"
#include "emblem.h"
#include "icofile.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextStream>

namespace {

// Fields in order: name, line2, line3, caption; captionBanner leaves the caption unused.
const BannerTexts english
        = {QStringLiteral("Velmar"), QStringLiteral("authorization"), QStringLiteral("program"),
           QStringLiteral("Connecting to the network...")};
const BannerTexts russian
        = {QStringLiteral("Велмар"), QStringLiteral("программа"), QStringLiteral("авторизации"),
           QStringLiteral("Подключение к сети...")};

bool save(const QImage &image, const QDir &folder, const QString &name)
{
    if (image.save(folder.filePath(name), "PNG"))
        return true;
    // The folder is not created here, so a missing folder also ends in this message.
    QTextStream(stderr) << "cannot write " << folder.filePath(name) << '\n';
    return false;
}

bool saveIcon(const QDir &folder)
{
    QFile file(folder.filePath(QStringLiteral("korvo.ico")));
    // Three images in one file: 48 and 32 pixels, plus the 16-pixel plain tray icon, written in
    // this order.
    const QByteArray bytes = icoFile({emblemImage(48), emblemImage(32), trayIcon(IconLook::Plain)});
    // A short write counts as a failure too.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    QTextStream(stderr) << "cannot write " << file.fileName() << '\n';
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built after qputenv, since the platform plugin is chosen when the application is
    // constructed; fonts and painting need it before anything is drawn.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: korvo_artwork <output folder>\n";
        // Exit code 2 for wrong usage, 1 for a missing font or a failed write.
        return 2;
    }
    // Another font would silently change the banners.
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))) {
        QTextStream(stderr) << "the font DejaVu Sans is missing (Debian: fonts-dejavu-core)\n";
        return 1;
    }
    // The argument is decoded with the system's 8-bit encoding.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // && stops at the first failure: later files are not written, earlier ones stay, and the exit
    // code is 1.
    const bool ok = save(trayIcon(IconLook::Plain), folder, QStringLiteral("korvo.png"))
            && save(trayIcon(IconLook::Connecting), folder, QStringLiteral("korvo_connecting.png"))
            && save(trayIcon(IconLook::Disconnected), folder, QStringLiteral("korvo_noconnect.png"))
            && save(splashBanner(english), folder, QStringLiteral("korvo_banner.png"))
            && save(splashBanner(russian), folder, QStringLiteral("korvo_banner_ru.png"))
            && save(captionBanner(english), folder, QStringLiteral("korvo_banner_small.png"))
            && save(captionBanner(russian), folder, QStringLiteral("korvo_banner_small_ru.png"))
            && saveIcon(folder);
    return ok ? 0 : 1;
}

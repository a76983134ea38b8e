/*
 * Starts the tray client. It parses the command line into the window's options, loads the
 * translation and banner images for the system locale, and refuses to start without a system tray.
 * The window is then built, which begins connecting at once, centred on the primary screen, and
 * the event loop runs until slotQuit ends it.
 */
#include "commandline.h"
#include "korvo.h"
#include "korvooptions.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTranslator>

int main(int argc, char *argv[])
{
    KorvoOptions options;
    // The command line is read before QApplication exists, and the usage text waits until the
    // application can show a dialog.
    const bool help = parseCommandLine(argc, argv, options);

    QApplication app(argc, argv);

    const LocaleResources locale = localeResources(QLocale::system().name());
    QTranslator translator;
    // A catalogue that does not load leaves every text in English, which is fine.
    static_cast<void>(translator.load(locale.catalogue));
    options.bannerPath = locale.bannerPath;
    options.smallBannerPath = locale.smallBannerPath;
    QApplication::installTranslator(&translator);

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        QMessageBox::critical(
                nullptr, QCoreApplication::translate("QObject", "korvo"),
                QCoreApplication::translate("QObject",
                                            "I couldn't detect any system tray on this system."));
        return 1;
    }
    // The client lives in the tray: closing its windows must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    if (help)
        QMessageBox::information(nullptr, QCoreApplication::translate("QObject", "Help"),
                                 usageText());

    Korvo korvo(options);
    korvo.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, korvo.size(),
                                          QGuiApplication::primaryScreen()->availableGeometry()));
    return QApplication::exec();
}

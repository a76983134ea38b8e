// The smallest tray program that does the start-up work every tray client here must do, as the
// client does it: the application, the translation catalogue of the system locale, the check for
// a tray, an icon with a context menu, and one TLS connection to the gateway that signs in by
// address. The start-up benchmark measures the client against it.
//   korvo_minitray --server HOST [--balloon]
// With --balloon it also shows the client's sign-in balloon when the gateway accepts: a reference
// for what showing any text (the font system, text shaping and painting) adds to the memory.
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QMenu>
#include <QSslSocket>
#include <QSystemTrayIcon>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype server = arguments.indexOf(QStringLiteral("--server"));
    const QString host = server > 0 && server + 1 < arguments.size() ? arguments.at(server + 1)
                                                                     : QStringLiteral("127.0.0.1");
    const bool balloon = arguments.contains(QStringLiteral("--balloon"));

    QTranslator translator;
    static_cast<void>(translator.load(QLocale::system().name() == QLatin1String("ru_RU")
                                              ? QStringLiteral(":/locale_rus.qm")
                                              : QStringLiteral(":/locale_en.qm")));
    QApplication::installTranslator(&translator);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return 1;
    QApplication::setQuitOnLastWindowClosed(false);

    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    // The client's own tray image, from the same embedded resources.
    QSystemTrayIcon tray(QIcon(QStringLiteral(":/korvo.png")));
    tray.setContextMenu(&menu);
    tray.show();

    QSslSocket socket;
    QObject::connect(&socket, &QSslSocket::connected, [&] { socket.write(R"({"type":"hello"})"); });
    QObject::connect(&socket, &QSslSocket::readyRead, [&] {
        const QByteArray reply = socket.readAll();
        if (reply.contains(R"("type":"hello")"))
            socket.write(R"({"type":"starttls"})");
        else if (reply.contains(R"("type":"starttls")"))
            socket.startClientEncryption();
        else if (balloon && reply.contains(R"("type":"authByIp")"))
            tray.showMessage(host, QStringLiteral("Logged in"), QSystemTrayIcon::Information,
                             10000);
    });
    QObject::connect(&socket, &QSslSocket::encrypted,
                     [&] { socket.write(R"({"type":"authByIp"})"); });
    socket.connectToHost(host, 4888);
    return app.exec();
}

// The smallest tray program that does what the client does when it starts: an icon with a
// context menu, and one TLS connection to the gateway that signs in by address. The start-up
// benchmark measures the client against it.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSslSocket>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Started like the client: --server HOST.
    const QString host = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("127.0.0.1");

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
    });
    QObject::connect(&socket, &QSslSocket::encrypted,
                     [&] { socket.write(R"({"type":"authByIp"})"); });
    socket.connectToHost(host, 4888);
    return app.exec();
}

// The scripted test gateway as a program: see scriptedgateway.h for its commands and events.
#include "scriptedgateway.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Options are read once by process(); invalid command-line arguments end the program there.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Scriptable Velmar test gateway"));
    parser.addHelpOption();
    const QCommandLineOption listenOption(
            QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
            QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (default 4888)."),
                                        QStringLiteral("port"), QStringLiteral("4888"));
    const QCommandLineOption certificateOption(
            QStringLiteral("certificate"),
            QStringLiteral("Server certificate (PEM); default: the test CA's for 127.0.0.1."),
            QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("key"),
                                       QStringLiteral("Private key of --certificate (PEM)."),
                                       QStringLiteral("file"));
    const QCommandLineOption recordOption(
            QStringLiteral("record"),
            QStringLiteral("Folder for the byte record of each connection (N.bin)."),
            QStringLiteral("folder"), QStringLiteral("."));
    const QCommandLineOption replyOption(
            QStringLiteral("reply"),
            QStringLiteral("Answer messages of TYPE with JSON; may be repeated."),
            QStringLiteral("TYPE=JSON"));
    parser.addOptions(
            {listenOption, portOption, certificateOption, keyOption, recordOption, replyOption});
    parser.process(app);

    // QHostAddress is null when the text is not an address, and toUShort() fails for text that is
    // not a number or is above 65535; either case prints help and exits with code 2.
    const QHostAddress address(parser.value(listenOption));
    bool portOk = false;
    const quint16 port = parser.value(portOption).toUShort(&portOk);
    if (address.isNull() || !portOk)
        parser.showHelp(2);
    // The record folder is created before the gateway starts writing a record for each connection.
    QDir().mkpath(parser.value(recordOption));

    ScriptedGateway gateway(parser.value(recordOption), address, port);
    // --key is used only together with --certificate.
    if (parser.isSet(certificateOption))
        gateway.setCertificateFiles(parser.value(certificateOption), parser.value(keyOption));
    for (const QString &reply : parser.values(replyOption)) {
        // Splitting at the first '=' lets the JSON itself contain '='. A missing '=' (-1) or an
        // empty TYPE (0) is an error, e.g. "stat={}" gives type stat and JSON {}.
        const qsizetype equals = reply.indexOf(QLatin1Char('='));
        if (equals <= 0)
            parser.showHelp(2);
        gateway.setReply(reply.left(equals), reply.mid(equals + 1).toUtf8());
    }
    // If the gateway cannot start, the program exits with 1 instead of entering the event loop.
    if (!gateway.start())
        return 1;
    return app.exec();
}

/*
 * Runs a TestGateway as a separate process, driven by lines from standard input and reporting
 * events on standard output, each stamped with milliseconds from one timer started at
 * construction. readCommands collects stdin bytes in pendingInput, splits off complete lines and
 * passes each to runCommand, which maps the first word onto a TestGateway call and acknowledges
 * it. incomingConnection lets the base class accept the socket first. Then watchConnection
 * attaches reports and record saving to it, keyed by the 1-based connection number that indexes
 * connections().
 */
#include "scriptedgateway.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslSocket>

#include <cstdio>
#include <unistd.h>

ScriptedGateway::ScriptedGateway(const QString &recordFolder, const QHostAddress &address,
                                 quint16 port)
    : recordFolder(recordFolder)
    , address(address)
    , port(port)
    , input(STDIN_FILENO, QSocketNotifier::Read)
{
    // Started before any report, so every stamp counts from construction, not from when listening
    // began.
    clock.start();
    connect(&input, &QSocketNotifier::activated, this, &ScriptedGateway::readCommands);
}

bool ScriptedGateway::start()
{
    if (!listen(address, port)) {
        report(QStringLiteral("error listen ") + errorString());
        return false;
    }
    report(QStringLiteral("listening %1 %2").arg(address.toString()).arg(port));
    return true;
}

void ScriptedGateway::report(const QString &event)
{
    // The elapsed milliseconds are cast to long long to match %lld. The flush makes a parent
    // reading through a pipe see each event at once, not when the buffer fills.
    std::printf("%lld %s\n", static_cast<long long>(clock.elapsed()), qPrintable(event));
    std::fflush(stdout);
}

void ScriptedGateway::incomingConnection(qintptr descriptor)
{
    // The base handler appends a record entry only when it takes the descriptor. An unchanged
    // count means it deleted the socket, so there is nothing to watch.
    const int before = connectionCount();
    TestGateway::incomingConnection(descriptor);
    if (connectionCount() == before)
        return;
    // The socket the base class just created is taken as the newest direct QSslSocket child. Its
    // number is the new connection count.
    const auto sockets = findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly);
    watchConnection(sockets.last(), connectionCount());
}

void ScriptedGateway::watchConnection(QSslSocket *socket, int number)
{
    report(QStringLiteral("connection %1 from %2")
                   .arg(number)
                   .arg(socket->peerAddress().toString()));
    // Writes N.bin at once, still empty, so the file exists even for a connection that never sends
    // a byte.
    saveRecord(number);
    // Connected after the base class's own handler, so the record already holds the burst.
    connect(socket, &QSslSocket::readyRead, this, [this, number] {
        saveRecord(number);
        // The size is that of the whole record for this connection after the burst was appended,
        // not the size of the burst.
        report(QStringLiteral("received %1 %2")
                       .arg(number)
                       .arg(connections().at(number - 1).size()));
    });
    connect(socket, &QSslSocket::encrypted, this,
            [this, number] { report(QStringLiteral("encrypted %1").arg(number)); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket, number] {
        report(QStringLiteral("socket-error %1 %2").arg(number).arg(socket->errorString()));
    });
    connect(socket, &QSslSocket::disconnected, this,
            [this, number] { report(QStringLiteral("closed %1").arg(number)); });
}

void ScriptedGateway::saveRecord(int number)
{
    // Rewrites the file from the full record each time, so N.bin holds every byte received so far,
    // not only the latest burst. If the file cannot be opened, nothing is written and nothing is
    // reported.
    QFile file(QStringLiteral("%1/%2.bin").arg(recordFolder).arg(number));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(connections().at(number - 1));
}

void ScriptedGateway::readCommands()
{
    char buffer[4096];
    // One read per notifier activation. A count of 0 (end of input) or -1 (read error) disables
    // the notifier, because a descriptor at end of file keeps signalling readable, and then ends
    // the event loop.
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        input.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    pendingInput.append(buffer, count);
    // Each pass takes one complete line and removes it together with its newline. A partial last
    // line stays in pendingInput for the next read. Example: "send x\nsto" runs "send x" and keeps
    // "sto". trimmed drops a trailing \r, and blank lines are ignored.
    for (qsizetype end = pendingInput.indexOf('\n'); end >= 0; end = pendingInput.indexOf('\n')) {
        const QString line = QString::fromUtf8(pendingInput.left(end)).trimmed();
        pendingInput.remove(0, end + 1);
        if (!line.isEmpty())
            runCommand(line);
    }
}

void ScriptedGateway::runCommand(const QString &line)
{
    // section splits on single spaces. For "reply hello {"a": 1}" the word is "reply" and rest is
    // "hello {"a": 1}". In reply, the first section of rest is the type and everything after it,
    // spaces included, is the JSON.
    const QString word = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (word == QLatin1String("reply")) {
        setReply(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1).toUtf8());
    } else if (word == QLatin1String("noreply")) {
        removeReply(rest);
    } else if (word == QLatin1String("send")) {
        send(rest.toUtf8());
    } else if (word == QLatin1String("close")) {
        closeConnection();
    } else if (word == QLatin1String("abort")) {
        abortConnection();
    } else if (word == QLatin1String("stop")) {
        close();
    } else if (word == QLatin1String("listen")) {
        // Starts listening only when stopped. A failed start has already reported "error listen",
        // so no "ok" follows. When the gateway is already listening, the command is still
        // acknowledged.
        if (!isListening() && !start())
            return;
    } else if (word == QLatin1String("quit")) {
        // Acknowledged here, because the return skips the shared "ok" at the end. The event loop
        // ends only after this handler returns.
        report(QStringLiteral("ok quit"));
        QCoreApplication::quit();
        return;
    } else {
        // Unknown words get an error line and no "ok".
        report(QStringLiteral("error unknown command ") + word);
        return;
    }
    report(QStringLiteral("ok ") + word);
}

#ifndef SCRIPTEDGATEWAY_H
#define SCRIPTEDGATEWAY_H

#include "testgateway.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QString>

// The test gateway as a process of its own, for runs that start the real client binary.
// It takes commands, one a line, on standard input and reports what happens, one event a
// line, on standard output ("<ms> <event> <details>"). The bytes of connection N (1, 2, ...)
// are kept in <record folder>/N.bin, rewritten whenever more arrive.
//
// Commands:
//   reply TYPE JSON   answer messages of TYPE with JSON (the rest of the line)
//   noreply TYPE      stop answering messages of TYPE
//   send JSON         write JSON to the current connection in one write
//   close | abort     close the current connection in order, or reset it
//   stop | listen     stop accepting connections, or accept them again
//   quit
// Every command is acknowledged by "ok <command word>" once it has been carried out.
class ScriptedGateway : public TestGateway
{
    Q_OBJECT
public:
    ScriptedGateway(const QString &recordFolder, const QHostAddress &address, quint16 port);

    bool start();
    void report(const QString &event);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void watchConnection(QSslSocket *socket, int number);
    void saveRecord(int number);
    void readCommands();
    void runCommand(const QString &line);

    QString recordFolder;
    QHostAddress address;
    quint16 port;
    QElapsedTimer clock;
    QSocketNotifier input;
    QByteArray pendingInput;
};

#endif // SCRIPTEDGATEWAY_H

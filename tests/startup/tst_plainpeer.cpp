#include "cputicks.h"
#include "startupdriver.h"
#include "testgateway.h"

#include <QElapsedTimer>
#include <QtTest>

#include <unistd.h>

// Before TLS the peer is not verified yet, so whatever it sends must cost the real client little
// and leave the handshake able to go on.
class TestPlainPeer : public QObject
{
    Q_OBJECT

private slots:
    void slowFloodCostsLittle();
};

namespace {

const QByteArray hello = R"({"type":"hello"})";
const QByteArray startTls = R"({"type":"starttls"})";

qint64 cpuTimeMs(qint64 pid)
{
    const qint64 ticks = cpuTicks(pid);
    return ticks < 0 ? -1 : ticks * 1000 / sysconf(_SC_CLK_TCK);
}

} // namespace

// The beginning of a string value, a megabyte long, then one more byte every few milliseconds:
// each burst must not read the whole held beginning again.
void TestPlainPeer::slowFloodCostsLittle()
{
    TestGateway gateway;
    QVERIFY(gateway.listen());
    gateway.removeReply(QStringLiteral("hello"));
    StartupDriver driver(QStringLiteral("en_US.UTF-8"));
    // One "Can't parse JSON" line per burst would fill the test log.
    driver.process().setProcessChannelMode(QProcess::SeparateChannels);
    driver.process().setStandardErrorFile(QProcess::nullDevice());
    QVERIFY(driver.start({}));
    QVERIFY(gateway.waitForReceived(hello, 15000));

    gateway.send(R"({"a":")" + QByteArray(1000000, 'A'));
    const qint64 pid = driver.process().processId();
    const qint64 before = cpuTimeMs(pid);
    QVERIFY(before >= 0);
    QElapsedTimer flood;
    flood.start();
    for (int i = 0; i < 10000 && flood.elapsed() < 10000; ++i) {
        gateway.send("A");
        QTest::qWait(3);
    }
    const qint64 spent = cpuTimeMs(pid) - before;
    QVERIFY2(spent >= 0 && spent < 1000,
             qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(spent).arg(flood.elapsed())));
    QCOMPARE(gateway.lastConnection(), hello);

    // Apart from the flood, a hello written one byte at a time is still put together.
    QTest::qWait(200);
    QList<QByteArray> bytes;
    for (const char byte : hello)
        bytes.append(QByteArray(1, byte));
    gateway.sendInParts(bytes, 20);
    QVERIFY(gateway.waitForReceived(hello + startTls));
}

QTEST_GUILESS_MAIN(TestPlainPeer)
#include "tst_plainpeer.moc"

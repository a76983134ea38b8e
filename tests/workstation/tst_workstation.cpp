/*
 * Tests the workstation code on Linux. It covers choosing the default route among route rows,
 * parsing the kernel's /proc/net/route text into those rows, turning a table text into a dotted
 * gateway address, and preparing the account name. The data rows build tables with procNetRoute
 * and addresses with address(), so expected rows are in the same network byte order the parser
 * produces. Two slots compare this machine's live answers with what the same functions give for
 * its own route table, host name and user.
 */
#include "accountname.h"
#include "defaultroute.h"
#include "routetable.h"
#include "workstation.h"

#include <QFile>
#include <QHostAddress>
#include <QSysInfo>
#include <QTest>

#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

// Needed so that RouteRow, inside QList, can be a QTest data column.
Q_DECLARE_METATYPE(RouteRow)

static uint32_t address(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return htonl(uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d);
}

static RouteRow defaultRoute(uint32_t nextHop, uint32_t metric)
{
    return {0, nextHop, metric};
}

// A /proc/net/route text as a little-endian kernel writes it: tab-separated, the header first.
static QString procNetRoute(const QStringList &lines)
{
    // The real file pads every line with trailing spaces. Copying that here makes the parser face
    // the same padding.
    QString text
            = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT"
              "                                                       \n";
    for (const QString &line : lines)
        text += line + "                                                                \n";
    return text;
}

// Lets QCOMPARE compare lists of rows field by field.
static bool operator==(const RouteRow &a, const RouteRow &b)
{
    return a.destination == b.destination && a.nextHop == b.nextHop && a.metric == b.metric;
}

class TestWorkstation : public QObject
{
    Q_OBJECT

private slots:
    void chooseDefaultRoute_data();
    void chooseDefaultRoute();
    void parseProcNetRoute_data();
    void parseProcNetRoute();
    void defaultGatewayInTable_data();
    void defaultGatewayInTable();
    void defaultGatewayOfThisMachine();
    void prepareAccountName_data();
    void prepareAccountName();
    void domainUserNameOfThisMachine();
};

void TestWorkstation::chooseDefaultRoute_data()
{
    QTest::addColumn<QList<RouteRow>>("rows");
    QTest::addColumn<int>("chosen");

    const uint32_t gatewayA = address(192, 168, 1, 1);
    const uint32_t gatewayB = address(10, 0, 0, 1);
    const RouteRow subnet {address(192, 168, 1, 0), 0, 0};

    QTest::newRow("no rows") << QList<RouteRow> {} << -1;
    QTest::newRow("one default route")
            << QList<RouteRow> {subnet, defaultRoute(gatewayA, 100)} << 1;
    QTest::newRow("lower metric later")
            << QList<RouteRow> {defaultRoute(gatewayA, 20), defaultRoute(gatewayB, 10)} << 1;
    QTest::newRow("equal metrics: the earlier")
            << QList<RouteRow> {defaultRoute(gatewayA, 10), defaultRoute(gatewayB, 10)} << 0;
    // The subnet row's metric 0 is lower than both, but it is no default route, so 50 wins.
    QTest::newRow("other routes' metrics do not count")
            << QList<RouteRow> {defaultRoute(gatewayA, 50), subnet, defaultRoute(gatewayB, 60)}
            << 0;
    QTest::newRow("no route to 0.0.0.0")
            << QList<RouteRow> {subnet, {address(10, 0, 0, 0), gatewayB, 0}} << -1;
    // Read as signed, 0x80000000 would be negative and win. Read unsigned, it is larger than 5, so
    // row 1 is chosen.
    QTest::newRow("metrics compare unsigned")
            << QList<RouteRow> {defaultRoute(gatewayA, 0x80000000), defaultRoute(gatewayB, 5)} << 1;
    QTest::newRow("largest metric") << QList<RouteRow> {defaultRoute(gatewayA, 0xffffffff),
                                                        defaultRoute(gatewayB, 0x7fffffff)}
                                    << 1;
}

void TestWorkstation::chooseDefaultRoute()
{
    QFETCH(QList<RouteRow>, rows);
    QFETCH(int, chosen);

    // The result points into the given array, or is null when no row goes to 0.0.0.0. An index of
    // -1 stands for that null.
    const RouteRow *route = ::chooseDefaultRoute(rows.constData(), size_t(rows.size()));
    QCOMPARE(route, chosen < 0 ? nullptr : rows.constData() + chosen);
}

void TestWorkstation::parseProcNetRoute_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<RouteRow>>("rows");

    QTest::newRow("empty text") << QString() << QList<RouteRow> {};
    QTest::newRow("header only") << procNetRoute({}) << QList<RouteRow> {};
    // Rows keep the file's order. Destination and gateway are little-endian hex; for example,
    // 010000AC gives 172.0.0.1. The metric is decimal, and the mask and flags are not stored.
    QTest::newRow("kernel's order")
            << procNetRoute({"eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0",
                             "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0",
                             "wlan0\t00000000\t010000AC\t0003\t0\t0\t600\t00000000\t0\t0\t0"})
            << QList<RouteRow> {{0, address(192, 168, 1, 1), 100},
                                {address(192, 168, 1, 0), 0, 100},
                                {0, address(172, 0, 0, 1), 600}};
    // Metrics printed as negative wrap to unsigned: -1 gives 0xffffffff and -2147483648 gives
    // 0x80000000.
    QTest::newRow("metric printed as negative")
            << procNetRoute(
                       {"eth0\t00000000\t0101A8C0\t0003\t0\t0\t-1\t00000000\t0\t0\t0",
                        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t-2147483648\t00000000\t0\t0\t0"})
            << QList<RouteRow> {{0, address(192, 168, 1, 1), 0xffffffff},
                                {0, address(192, 168, 1, 1), 0x80000000}};
    // The skipped lines are: too few fields, a non-hex destination, metric "1x", a gateway of nine
    // hex digits that exceeds 32 bits, and an empty line. Only the eth1 line survives; 0100000A is
    // 10.0.0.1.
    QTest::newRow("lines that hold no route are skipped")
            << procNetRoute({"eth0\t00000000\t0101A8C0",
                             "eth0\tZZ000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0",
                             "eth0\t00000000\t0101A8C0\t0003\t0\t0\t1x\t00000000\t0\t0\t0",
                             "eth0\t00000000\t10101A8C0\t0003\t0\t0\t5\t00000000\t0\t0\t0", "",
                             "eth1\t00000000\t0100000A\t0003\t0\t0\t7\t00000000\t0\t0\t0"})
            << QList<RouteRow> {{0, address(10, 0, 0, 1), 7}};
}

void TestWorkstation::parseProcNetRoute()
{
    QFETCH(QString, text);
    QFETCH(QList<RouteRow>, rows);

    const std::vector<RouteRow> parsed = ::parseProcNetRoute(text.toStdString());
    QCOMPARE(QList<RouteRow>(parsed.begin(), parsed.end()), rows);
}

void TestWorkstation::defaultGatewayInTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gateway");

    QTest::newRow("unreadable table") << QString() << "";
    QTest::newRow("one default route")
            << procNetRoute({"eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0",
                             "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0"})
            << "192.168.1.1";
    // FE01000A is bytes 0A 00 01 FE, so 10.0.1.254. Its metric of 10 beats 20.
    QTest::newRow("metrics 20 then 10")
            << procNetRoute({"eth0\t00000000\t0101A8C0\t0003\t0\t0\t20\t00000000\t0\t0\t0",
                             "eth1\t00000000\tFE01000A\t0003\t0\t0\t10\t00000000\t0\t0\t0"})
            << "10.0.1.254";
    QTest::newRow("same metric: the earlier")
            << procNetRoute({"eth0\t00000000\t0101A8C0\t0003\t0\t0\t10\t00000000\t0\t0\t0",
                             "eth1\t00000000\tFE01000A\t0003\t0\t0\t10\t00000000\t0\t0\t0"})
            << "192.168.1.1";
    // The mask is ignored. A destination of 0 alone makes a default route.
    QTest::newRow("destination 0.0.0.0 with a mask")
            << procNetRoute({"eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t000000FF\t0\t0\t0"})
            << "192.168.1.1";
    QTest::newRow("no default route")
            << procNetRoute({"eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0",
                             "eth0\t0000000A\t0101A8C0\t0003\t0\t0\t0\t000000FF\t0\t0\t0"})
            << "";
    QTest::newRow("default route without a gateway")
            << procNetRoute({"ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0"})
            << "0.0.0.0";
    // -1 parses as 0xffffffff, the largest metric, so eth1's 600 wins.
    QTest::newRow("highest metric printed as -1")
            << procNetRoute({"eth0\t00000000\t0101A8C0\t0003\t0\t0\t-1\t00000000\t0\t0\t0",
                             "eth1\t00000000\tFE01000A\t0003\t0\t0\t600\t00000000\t0\t0\t0"})
            << "10.0.1.254";
}

void TestWorkstation::defaultGatewayInTable()
{
    QFETCH(QString, text);
    QFETCH(QString, gateway);

    QCOMPARE(QString::fromStdString(::defaultGatewayInTable(text.toStdString())), gateway);
}

// Only reads the table: nothing is sent to the address found.
void TestWorkstation::defaultGatewayOfThisMachine()
{
    // An unreadable file gives an empty text, for which defaultGatewayInTable returns an empty
    // gateway.
    QFile table("/proc/net/route");
    const std::string text
            = table.open(QIODevice::ReadOnly) ? table.readAll().toStdString() : std::string();
    const QString gateway = defaultGateway();
    QCOMPARE(gateway, QString::fromStdString(::defaultGatewayInTable(text)));
    if (!gateway.isEmpty())
        QCOMPARE(QHostAddress(gateway).protocol(), QAbstractSocket::IPv4Protocol);
}

void TestWorkstation::prepareAccountName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prepared");

    // The expected values hold the UTF-8 bytes as Latin-1 characters, one QChar per byte.
    // prepareAccountName is held to give that form.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("backslash doubled") << R"(WORKGROUP\alice)"
                                       << R"(WORKGROUP\\alice)";
    QTest::newRow("quotation mark escaped") << R"(CORP\o"neil)"
                                            << R"(CORP\\o\"neil)";
    QTest::newRow("Cyrillic as UTF-8 bytes")
            << QStringView(u"ДОМЕН\\Пётр").toString()
            << QString::fromLatin1(QStringView(u"ДОМЕН\\\\Пётр").toUtf8());
    // Exactly 255 characters are accepted, counted before escaping; the doubled backslash makes
    // 256 here.
    QTest::newRow("255 characters") << "D\\" + QString(253, u'u') << "D\\\\" + QString(253, u'u');
    // 255 characters become 510 UTF-8 bytes and are still accepted, so the limit is on characters,
    // not bytes.
    QTest::newRow("255 characters of two UTF-8 bytes each")
            << QString(255, u'ж') << QString::fromLatin1(QString(255, u'ж').toUtf8());
    // One character over the limit gives an empty result rather than a truncated name.
    QTest::newRow("256 characters") << "D\\" + QString(254, u'u') << "";
    QTest::newRow("far too long") << QString(1000, u'u') << "";
}

void TestWorkstation::prepareAccountName()
{
    QFETCH(QString, name);
    QFETCH(QString, prepared);

    QCOMPARE(::prepareAccountName(name.toStdU16String()), prepared);
}

void TestWorkstation::domainUserNameOfThisMachine()
{
    // The effective user, so this matches the account the process runs as.
    const passwd *user = getpwuid(geteuid());
    QVERIFY(user);
    // The unescaped form is host name, one backslash, user name. domainUserName is the same with
    // the backslash doubled.
    QCOMPARE(QString::fromStdU16String(accountName()),
             QSysInfo::machineHostName() + "\\" + QString::fromUtf8(user->pw_name));
    QCOMPARE(domainUserName(),
             QSysInfo::machineHostName() + "\\\\" + QString::fromUtf8(user->pw_name));
}

QTEST_GUILESS_MAIN(TestWorkstation)
#include "tst_workstation.moc"

// Start-up benchmark: runs the client, the minimal tray program, and the minimal program with the
// client's sign-in balloon, in turn, against an in-process test gateway on 127.0.0.1:4888 and
// prints, for each, the time from process start to the first "hello" byte at the gateway, the
// resident memory after sign-in, and the CPU time and wake-ups while signed in and idle. The
// targets compare the client with the minimal program; the balloon row shows how much of the
// difference in memory any program pays that shows text at all. Last, two more starts of the client
// go through attempt/failure cycles and sign-in/drop cycles and show how its resident memory grows
// per cycle.
//   korvo_bench_startup [--runs N] [--idle SECONDS] [--cycles N] [--verbose] KORVO MINIMAL
// Both programs must trust the test CA through the system store (see run-bench).
#include "cputicks.h"
#include "testgateway.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

struct Program
{
    QString name;
    QString path;
    QStringList extraArguments;
};

struct Sample
{
    double startupMs = 0;
    double rssMiB = 0;
    double anonymousMiB = 0; // the private part of the resident memory: heap, stacks
};

struct Idle
{
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

enum class CycleKind { AttemptFailure, SignInDrop };

struct Memory
{
    qint64 rssKiB = 0;
    qint64 anonymousKiB = 0; // the private part of the resident memory: heap, stacks
};

// Resident memory at the same point of a cycle: before the counted cycles and after them.
struct Cycles
{
    Memory before;
    Memory after;
};

const QStringList arguments = {QStringLiteral("--server"), QStringLiteral("127.0.0.1")};
const QByteArray signedIn = R"({"type":"authByIp","status":"true","ip":"127.0.0.1"})";
const QByteArray statReply
        = R"({"type":"stat","status":"true","short":"VHJhZmZpYzogMCBNQg==","detailed":""})";
// After the sign-in reply: time for the client to show its signed-in look.
constexpr int settleMs = 2000;
constexpr int startTimeoutMs = 20000;
// The sign-in balloon shows for 10 s, and its painting and closing are no idle work. The idle
// window starts by the clock, a second after the balloon's time is up, rather than by watching the
// screen for its window.
constexpr int balloonMs = 10000;
constexpr int balloonClosedMs = balloonMs + 1000;
// The client tries again this long after a failure.
constexpr int retryMs = 3000;
// Within a cycle, after the last reply or drop: time to show the look that follows it.
constexpr int cycleLookMs = 300;
// Cycles before the first reading: the late lost-connection balloon, the first "Can't connect"
// balloon and the first TLS session are one-off.
constexpr int warmUpCycles = 3;

// Runs the event loop until done() holds after one of the gateway's bursts, or the time is up.
bool runUntil(TestGateway &gateway, const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(&gateway, &TestGateway::bytesReceived, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray procFile(qint64 pid, const QString &name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The machine's load over the last minute. Other work on the machine moves the start-up times
// far more than the programs differ, so the report shows it.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').first() : QByteArray("?");
}

// A "Key: value ..." line of a /proc status file, as a number (kB for sizes).
qint64 statusValue(const QByteArray &status, const QByteArray &key)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

Memory memoryOf(qint64 pid)
{
    const QByteArray status = procFile(pid, QStringLiteral("status"));
    return {statusValue(status, "VmRSS"), statusValue(status, "RssAnon")};
}

// Voluntary context switches per thread: how often each went to sleep and woke.
QHash<QString, qint64> wakeups(qint64 pid)
{
    QHash<QString, qint64> counts;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray status = procFile(pid, QStringLiteral("task/%1/status").arg(task));
        counts.insert(task, statusValue(status, "voluntary_ctxt_switches"));
    }
    return counts;
}

// The wake-ups between two readings. /proc keeps no total for the process, and a thread that ends
// in between takes its count with it (two short-lived threads that come with the sign-in balloon
// end inside the window), so only the threads there at the end count.
qint64 wakeupsBetween(const QHash<QString, qint64> &before, const QHash<QString, qint64> &after)
{
    qint64 total = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        total += it.value() - before.value(it.key(), 0);
    return total;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

class Bench
{
public:
    Bench(TestGateway &gateway, int idleSeconds, bool verbose)
        : gateway(gateway)
        , idleSeconds(idleSeconds)
        , verbose(verbose)
    {
    }

    // One start of the program; then, while it is signed in, the work asked for (if any).
    bool run(const Program &program, Sample &sample,
             const std::function<bool(qint64 pid)> &whileSignedIn = {})
    {
        gateway.clearRecord();
        QTemporaryDir home;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        if (verbose)
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            process.setStandardErrorFile(QProcess::nullDevice());

        QElapsedTimer clock;
        clock.start();
        process.start(program.path, arguments + program.extraArguments);
        if (!process.waitForStarted()) {
            std::fprintf(stderr, "cannot start %s: %s\n", qPrintable(program.path),
                         qPrintable(process.errorString()));
            return false;
        }
        const bool greeted = runUntil(
                gateway, [&] { return gateway.lastConnection().contains(R"({"type":"hello"})"); },
                startTimeoutMs);
        sample.startupMs = clock.nsecsElapsed() / 1e6;
        const bool signedInNow
                = greeted
                && runUntil(
                          gateway,
                          [&] { return gateway.lastConnection().contains(R"("authByIp")"); },
                          startTimeoutMs);
        bool done = signedInNow;
        if (signedInNow) {
            signedInClock.start();
            pause(settleMs);
            const Memory memory = memoryOf(process.processId());
            sample.rssMiB = memory.rssKiB / 1024.0;
            sample.anonymousMiB = memory.anonymousKiB / 1024.0;
            if (whileSignedIn)
                done = whileSignedIn(process.processId());
        } else {
            std::fprintf(stderr, "%s did not sign in; the gateway got '%s'\n",
                         qPrintable(program.name), gateway.lastConnection().constData());
        }
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
        return done;
    }

    void measureIdle(qint64 pid, Idle &idle)
    {
        pause(std::max<qint64>(0, balloonClosedMs - signedInClock.elapsed()));
        const qint64 ticksBefore = cpuTicks(pid);
        const QHash<QString, qint64> wakeupsBefore = wakeups(pid);
        QElapsedTimer clock;
        clock.start();
        pause(idleSeconds * 1000);
        const double seconds = clock.nsecsElapsed() / 1e9;
        const double cpuSeconds = double(cpuTicks(pid) - ticksBefore) / sysconf(_SC_CLK_TCK);
        idle.cpuPercent = 100.0 * cpuSeconds / seconds;
        const QHash<QString, qint64> wakeupsAfter = wakeups(pid);
        idle.wakeupsPerSecond = wakeupsBetween(wakeupsBefore, wakeupsAfter) / seconds;
    }

    // Cycles of a signed-in client, read at the same point of a cycle.
    bool measureCycles(qint64 pid, CycleKind kind, int count, Cycles &cycles)
    {
        const auto run = [&](int n) {
            return kind == CycleKind::SignInDrop ? signInDropCycles(n) : attemptFailureCycles(n);
        };
        QMetaObject::Connection dropping;
        if (kind == CycleKind::AttemptFailure) {
            gateway.removeReply(QStringLiteral("hello"));
            dropping = QObject::connect(&gateway, &TestGateway::bytesReceived, &gateway,
                                        [this] { gateway.abortConnection(); });
            gateway.abortConnection();
        }
        bool done = run(warmUpCycles);
        cycles.before = memoryOf(pid);
        done = done && run(count);
        cycles.after = memoryOf(pid);
        if (kind == CycleKind::AttemptFailure) {
            QObject::disconnect(dropping);
            gateway.setReply(QStringLiteral("hello"), R"({"type":"hello"})");
        }
        return done;
    }

private:
    // Each cycle: the client's retry connects, says "hello" and is dropped at once: its connecting
    // look, then its disconnected look, and no balloon once that failure has been reported. The
    // retry wait sets the pace: a cycle takes 3.3 s.
    bool attemptFailureCycles(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int connections = gateway.connectionCount();
            const bool dropped = runUntil(
                    gateway,
                    [&] {
                        return gateway.connectionCount() > connections && !gateway.isConnected();
                    },
                    retryMs + startTimeoutMs);
            if (!dropped) {
                std::fprintf(stderr, "no attempt %d after a failure\n", i + 1);
                return false;
            }
            pause(cycleLookMs);
        }
        return true;
    }

    // Each cycle: the gateway drops the signed-in connection; the client shows its disconnected
    // look, retries by itself after 3 s with its connecting look, and the gateway signs it in by
    // address again (signed-in look, balloon). The retry wait sets the pace: a cycle takes 3.3 s.
    bool signInDropCycles(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int connections = gateway.connectionCount();
            gateway.abortConnection();
            const bool again = runUntil(
                    gateway,
                    [&] {
                        return gateway.connectionCount() > connections
                                && gateway.lastConnection().contains(R"("authByIp")");
                    },
                    retryMs + startTimeoutMs);
            if (!again) {
                std::fprintf(stderr, "no sign-in after drop %d; the gateway got '%s'\n", i + 1,
                             gateway.lastConnection().constData());
                return false;
            }
            pause(cycleLookMs);
        }
        return true;
    }

    TestGateway &gateway;
    int idleSeconds;
    bool verbose;
    QElapsedTimer signedInClock;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Starts of each."),
                                        QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption idleOption(QStringLiteral("idle"),
                                        QStringLiteral("Idle seconds measured while signed in."),
                                        QStringLiteral("seconds"), QStringLiteral("20"));
    const QCommandLineOption cyclesOption(
            QStringLiteral("cycles"),
            QStringLiteral("Attempt/failure and sign-in/drop cycles of the client, 3.3 s each "
                           "(0: none)."),
            QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Show the programs' own messages."));
    parser.addOptions({runsOption, idleOption, cyclesOption, verboseOption});
    parser.addPositionalArgument(QStringLiteral("korvo"), QStringLiteral("The client binary."));
    parser.addPositionalArgument(QStringLiteral("minimal"),
                                 QStringLiteral("The minimal tray program."));
    parser.process(app);
    const QStringList paths = parser.positionalArguments();
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int cycleCount = std::max(0, parser.value(cyclesOption).toInt());
    if (paths.size() != 2)
        parser.showHelp(2);

    const QList<Program> programs = {
            {QStringLiteral("korvo"), paths.at(0), {}},
            {QStringLiteral("minimal"), paths.at(1), {}},
            {QStringLiteral("min+balloon"), paths.at(1), {QStringLiteral("--balloon")}},
    };
    TestGateway gateway;
    gateway.setReply(QStringLiteral("authByIp"), signedIn);
    gateway.setReply(QStringLiteral("stat"), statReply);
    if (!gateway.listen()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:4888: %s\n",
                     qPrintable(gateway.errorString()));
        return 1;
    }

    Bench bench(gateway, parser.value(idleOption).toInt(), parser.isSet(verboseOption));
    const QByteArray loadBefore = loadAverage();
    QList<QList<double>> startup(programs.size()), rss(programs.size()), anonymous(programs.size());
    QList<Idle> idle(programs.size());
    // Interleaved, so that a slow spell of the machine hits all alike; round 0 only warms the
    // file cache and is not counted.
    for (int round = 0; round <= runs; ++round) {
        for (qsizetype i = 0; i < programs.size(); ++i) {
            Sample sample;
            std::function<bool(qint64)> whileSignedIn;
            if (round == runs) {
                whileSignedIn = [&](qint64 pid) {
                    bench.measureIdle(pid, idle[i]);
                    return true;
                };
            }
            if (!bench.run(programs.at(i), sample, whileSignedIn))
                return 1;
            if (round == 0)
                continue;
            startup[i].append(sample.startupMs);
            rss[i].append(sample.rssMiB);
            anonymous[i].append(sample.anonymousMiB);
            std::printf("round %d %-11s start->hello %7.1f ms   RSS %5.1f MiB (anonymous %.1f)\n",
                        round, qPrintable(programs.at(i).name), sample.startupMs, sample.rssMiB,
                        sample.anonymousMiB);
            std::fflush(stdout);
        }
    }

    const QList<std::pair<CycleKind, const char *>> cycleKinds
            = {{CycleKind::AttemptFailure, "attempt/failure"},
               {CycleKind::SignInDrop, "sign-in/drop"}};
    QList<Cycles> cycles(cycleKinds.size());
    for (qsizetype k = 0; cycleCount > 0 && k < cycleKinds.size(); ++k) {
        Sample sample;
        const auto measure = [&](qint64 pid) {
            return bench.measureCycles(pid, cycleKinds.at(k).first, cycleCount, cycles[k]);
        };
        if (!bench.run(programs.at(0), sample, measure))
            return 1;
    }

    std::printf("\n%-11s %15s %10s %11s %10s %11s\n", "median", "start->hello", "RSS", "anonymous",
                "idle CPU", "wake-ups");
    for (qsizetype i = 0; i < programs.size(); ++i) {
        std::printf("%-11s %12.1f ms %6.1f MiB %7.1f MiB %8.3f %% %8.2f /s\n",
                    qPrintable(programs.at(i).name), median(startup[i]), median(rss[i]),
                    median(anonymous[i]), idle[i].cpuPercent, idle[i].wakeupsPerSecond);
    }
    std::printf("\nkorvo / minimal: start-up %.2f x (target 1.2), memory %.2f x (target 1.1)\n",
                median(startup[0]) / median(startup[1]), median(rss[0]) / median(rss[1]));
    std::printf("korvo / minimal with the sign-in balloon: memory %.2f x\n",
                median(rss[0]) / median(rss[2]));
    std::printf("idle CPU and wake-ups: %d s signed in, from %d s after sign-in (balloon closed)\n",
                parser.value(idleOption).toInt(), balloonClosedMs / 1000);
    for (qsizetype k = 0; cycleCount > 0 && k < cycleKinds.size(); ++k) {
        const Cycles &c = cycles.at(k);
        std::printf("korvo, %d %s cycles (after %d more): RSS %.1f -> %.1f MiB, %+.1f KiB "
                    "per cycle (anonymous %+.1f KiB per cycle)\n",
                    cycleCount, cycleKinds.at(k).second, warmUpCycles, c.before.rssKiB / 1024.0,
                    c.after.rssKiB / 1024.0, double(c.after.rssKiB - c.before.rssKiB) / cycleCount,
                    double(c.after.anonymousKiB - c.before.anonymousKiB) / cycleCount);
    }
    std::printf("load average (1 min) before %s, after %s: compare start-up times only from an "
                "otherwise idle machine\n",
                loadBefore.constData(), loadAverage().constData());
    return 0;
}

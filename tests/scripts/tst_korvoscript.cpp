#include "commandline.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

struct ScriptRun
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs scripts/korvo in a process group of its own, so that a run that does not answer is
// stopped together with whatever it started (a build, a display, the client).
ScriptRun runScript(const QStringList &arguments, const QString &buildDir)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVO_BUILD"), buildDir);
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral(KORVO_SCRIPT), arguments);

    ScriptRun run;
    run.finished = process.waitForFinished(10000);
    if (!run.finished) {
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The option lines of the client's usage box, in its order.
QStringList clientOptionLines()
{
    QStringList options;
    const QStringList lines = usageText().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("  --")))
            options.append(line);
    }
    return options;
}

} // namespace

// scripts/korvo --help answers in the terminal before it installs, builds or starts anything,
// and lists the client's options as the client's usage box does.
class TestKorvoScript : public QObject
{
    Q_OBJECT

private slots:
    void helpAnswersAtOnce_data();
    void helpAnswersAtOnce();
    void helpListsTheClientOptions();
};

void TestKorvoScript::helpAnswersAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList {"--help"};
    QTest::newRow("-h") << QStringList {"-h"};
    QTest::newRow("after client options") << QStringList {"--server", "127.0.0.1", "--help"};
}

void TestKorvoScript::helpAnswersAtOnce()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir build;
    QVERIFY(build.isValid());

    const ScriptRun run = runScript(arguments, build.path());
    QVERIFY2(run.finished, "no answer within 10 s");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QVERIFY(run.out.startsWith(QLatin1String("usage: ")));
    QVERIFY2(QDir(build.path()).isEmpty(), "the build folder is no longer empty");
}

void TestKorvoScript::helpListsTheClientOptions()
{
    QTemporaryDir build;
    QVERIFY(build.isValid());

    const ScriptRun run = runScript({QStringLiteral("--help")}, build.path());
    QVERIFY2(run.finished, "no answer within 10 s");
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype heading = lines.indexOf(QStringLiteral("Client options:"));
    QVERIFY2(heading >= 0, qPrintable(run.out));
    const QStringList listed = lines.mid(heading + 1);

    const QStringList expected = clientOptionLines();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(listed, expected);
}

QTEST_GUILESS_MAIN(TestKorvoScript)
#include "tst_korvoscript.moc"

/*
 * Drives a running client process from outside through X command-line tools. The constructor fixes
 * an isolated environment and start launches the binary. The wait methods then poll the process's
 * visible windows until a predicate matches, the deadline passes or the process ends. Each window
 * found is described by three more tool runs (title, window-type atoms, parent in the tree), so
 * one poll costs one search plus three runs per window. Every tool run is capped at five seconds,
 * and the destructor kills the process if it is still running.
 */
#include "startupdriver.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QThread>

namespace {

// Runs one X tool to its end (at most 5 s) and returns its output without the last line break;
// ok tells whether it finished and succeeded.
QString runTool(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess tool;
    tool.start(program, arguments);
    const bool finished = tool.waitForFinished(5000);
    // A tool that hangs is killed after 5 s and then given 1 s to exit, so its output can still be
    // read; ok is then false.
    if (!finished) {
        tool.kill();
        tool.waitForFinished(1000);
    }
    // ok is true only for a run that finished with exit code 0, but the output is returned either
    // way, so a failed search yields whatever it printed.
    if (ok)
        *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    QString output = QString::fromUtf8(tool.readAllStandardOutput());
    if (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    return output;
}

} // namespace

StartupDriver::StartupDriver(const QString &localeName)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Config and data go under the temporary home, so a run neither reads nor writes the user's
    // real settings.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("LC_ALL"), localeName);
    environment.insert(QStringLiteral("LANG"), localeName);
    // With LANGUAGE removed, only LC_ALL and LANG decide the client's locale; removing
    // QT_QPA_PLATFORM keeps a platform chosen for the test process from carrying into the client.
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    korvo.setProcessEnvironment(environment);
    // Standard error goes straight to the test's own stderr, so client warnings land in the test
    // log; only stdout stays readable through process().
    korvo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

StartupDriver::~StartupDriver()
{
    if (korvo.state() != QProcess::NotRunning) {
        korvo.kill();
        korvo.waitForFinished(5000);
    }
}

bool StartupDriver::start(const QStringList &extraArguments)
{
    const QStringList loopbackOnly {QStringLiteral("--server"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("--nologo")};
    korvo.start(QStringLiteral(KORVO_BINARY), loopbackOnly + extraArguments);
    // False when the binary cannot be launched within 10 s; true says nothing yet about its
    // windows.
    return korvo.waitForStarted(10000);
}

QList<StartupDriver::Window> StartupDriver::visibleWindows()
{
    // xdotool prints one window id per line, and nothing when no window matches, which splits into
    // an empty list.
    const QString ids = runTool(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(korvo.processId())});
    QList<Window> windows;
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        windows.append(describe(id));
    return windows;
}

QString StartupDriver::waitForDialog(const QString &title, int timeoutMs)
{
    return waitFor(
            [&](const Window &window) {
                // Only windows typed as dialog and not reparented match, so a tray icon carrying
                // the same title is not taken.
                return window.isDialog() && !window.embedded && window.title == title;
            },
            timeoutMs);
}

bool StartupDriver::waitForTrayIcon(int timeoutMs)
{
    // waitFor returns the matching id, so a non-empty result means some embedded window appeared
    // in time.
    return !waitFor([](const Window &window) { return window.embedded; }, timeoutMs).isEmpty();
}

bool StartupDriver::pressReturnIn(const QString &windowId)
{
    bool focused = false;
    // --sync makes xdotool wait until focus has moved, so the following key press lands in this
    // window; the key is sent even if focusing failed, but the result is then false.
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId}, &focused);
    bool pressed = false;
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}, &pressed);
    return focused && pressed;
}

QString StartupDriver::waitFor(const std::function<bool(const Window &)> &matches, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        const QList<Window> windows = visibleWindows();
        for (const Window &window : windows) {
            if (matches(window))
                return window.id;
        }
        // Checked after the scan, so the windows of a process that has just exited still get one
        // look; once it has ended no further window can appear.
        if (korvo.state() == QProcess::NotRunning)
            return QString();
        QThread::msleep(100); // another process's windows: there is no signal to wait on
    } while (!deadline.hasExpired());
    return QString();
}

StartupDriver::Window StartupDriver::describe(const QString &windowId)
{
    Window window;
    window.id = windowId;
    window.title = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), windowId});
    window.types
            = runTool(QStringLiteral("xprop"),
                      {QStringLiteral("-id"), windowId, QStringLiteral("_NET_WM_WINDOW_TYPE")});
    const QString tree = runTool(QStringLiteral("xwininfo"),
                                 {QStringLiteral("-tree"), QStringLiteral("-id"), windowId});
    // xwininfo -tree prints a 'Parent window id:' line; a parent other than the root means another
    // client reparented the window, as a tray host does with its icons, and without that line
    // embedded stays false.
    const qsizetype parentLine = tree.indexOf(QLatin1String("Parent window id:"));
    const QString parent
            = tree.mid(parentLine, tree.indexOf(QLatin1Char('\n'), parentLine) - parentLine);
    window.embedded = parentLine >= 0 && !parent.contains(QLatin1String("(the root window)"));
    return window;
}

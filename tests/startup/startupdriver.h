#ifndef STARTUPDRIVER_H
#define STARTUPDRIVER_H

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// Runs the real korvo binary on the test's display and works its windows from outside, with
// xdotool, xprop and xwininfo. Every wait is bounded; the process is killed if it is still
// running at the end.
class StartupDriver
{
public:
    struct Window
    {
        QString id;
        QString title;
        QString types; // its _NET_WM_WINDOW_TYPE atoms, as xprop lists them
        bool embedded; // reparented into another client's window, as a tray icon is
        bool isDialog() const
        {
            return types.contains(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG"));
        }
        bool isTooltip() const
        {
            return types.contains(QLatin1String("_NET_WM_WINDOW_TYPE_TOOLTIP"));
        }
    };

    // Per-user state goes to a temporary folder; the locale name goes to LC_ALL and LANG.
    explicit StartupDriver(const QString &localeName);
    ~StartupDriver();

    // Always with "--server 127.0.0.1 --nologo", so nothing can ever connect off this machine.
    bool start(const QStringList &extraArguments);
    QProcess &process() { return korvo; }

    QList<Window> visibleWindows();
    // The id of the process's top-level dialog titled exactly title, or empty text when none
    // shows within timeoutMs or the process ends first.
    QString waitForDialog(const QString &title, int timeoutMs = 15000);
    // Whether the process shows an icon in the tray within timeoutMs.
    bool waitForTrayIcon(int timeoutMs = 15000);
    bool pressReturnIn(const QString &windowId);

private:
    QString waitFor(const std::function<bool(const Window &)> &matches, int timeoutMs);
    Window describe(const QString &windowId);

    QTemporaryDir home;
    QProcess korvo;
};

#endif // STARTUPDRIVER_H

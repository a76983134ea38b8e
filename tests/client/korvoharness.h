#ifndef KORVOHARNESS_H
#define KORVOHARNESS_H

#include "korvo.h"
#include "testgateway.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;

// One tray balloon as it was shown: the labels of Qt's own balloon widget and its icon.
struct Balloon
{
    QString title;
    QString text;
    QImage icon;
};

// Records every tray balloon the moment it shows. With an XEmbed tray, balloons are Qt's
// own top-level widgets of class QBalloonTip; a new one replaces the one before, so
// recording them as they show is the only way to see each of them.
class BalloonSpy : public QObject
{
public:
    BalloonSpy();
    ~BalloonSpy() override;

    QList<Balloon> balloons;
    bool waitForCount(int count, int timeoutMs = 5000) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Captures every line written through qDebug, qWarning and the like while it exists.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();

    QStringList lines() const;
    void clear();
};

// The window under test, built from given options, with its own settings and key folders,
// a clean program state, and the test gateway on 127.0.0.1:4888.
class KorvoHarness
{
public:
    enum class Gateway { Listening, NotListening };
    explicit KorvoHarness(Gateway gateway = Gateway::Listening);
    ~KorvoHarness();

    // Always an address on this machine; no banner unless a test asks for it.
    static KorvoOptions defaultOptions();
    Korvo *start(const KorvoOptions &options = defaultOptions());
    void destroyWindow();

    // The window's parts, found by object name as the form names them.
    QLineEdit *loginInput() const;
    QLineEdit *passwordInput() const;
    QCheckBox *saveLoginChkBox() const;
    QPushButton *connectBtn() const;
    QGroupBox *groupBox() const;
    QSystemTrayIcon *trayIcon() const;
    QMenu *trayMenu() const;
    SettingsDialog *settingsDialog() const;
    StatisticDialog *statisticDialog() const;
    QString statisticText() const;

    // The entries the menu draws: visible ones, "-" for a separator, with separators at
    // either end or next to another one left out as QMenu collapses them.
    QStringList drawnMenu() const;
    QAction *menuAction(const QString &text) const;

    // Private slots, reached through the meta-object.
    bool invoke(const char *slot) const;
    bool deliver(const QByteArray &message) const; // slotData with one received text

    QString settingsPath() const;
    QByteArray settingsBytes() const;
    // What the settings file holds on disk (after the window's pending writes went out).
    QVariant storedValue(const QString &key) const;
    void writeSettings(const QList<QPair<QString, QVariant>> &values) const;

    TestGateway gateway;
    BalloonSpy balloons;
    MessageCapture messages;
    Korvo *korvo = nullptr;

private:
    QTemporaryDir home;
    std::unique_ptr<Korvo> window;
};

// Images to compare icons by what they show.
QImage iconImage(const QIcon &icon);
QImage resourceIconImage(const QString &path);
QImage balloonIconImage(QSystemTrayIcon::MessageIcon icon);

// A reply as the gateway writes it.
QByteArray reply(const QByteArray &type, const QByteArray &status, const QByteArray &more = {});

#endif // KORVOHARNESS_H

#ifndef KORVO_H
#define KORVO_H

#include "korvooptions.h"
#include "parsemessage.h"
#include "replyjoiner.h"
#include "settingsdialog.h"
#include "socketclient.h"
#include "statisticdialog.h"
#include "ui_korvoui.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

class QAction;
class QCloseEvent;
class QColor;
class QKeyEvent;
class QMenu;
class QSettings;

// The tray client's main window: the login form, the tray icon with its menu, and the sign-in
// state machine that drives the gateway link through "hello", "starttls" and the three sign-in
// methods, keeps the signed-in session and reconnects after failures.
class Korvo : public QWidget, private Ui::KorvoUI
{
    Q_OBJECT

public:
    explicit Korvo(const KorvoOptions &options, QWidget *parent = nullptr);
    ~Korvo() override;

    // The "lost connection" report is program-wide, not per window. Tests build many windows
    // in one process, so they start each case from a clean program state with this.
    static void resetProgramState();

public slots:
    void slotConnectToHost();

private slots:
    void slotIconActivated(QSystemTrayIcon::ActivationReason);
    void slotShow();
    void slotHideBanner();
    void slotSettings();
    void slotStatistic();
    void slotDisconnect();
    void slotConnected();
    void slotEncrypted();
    void slotRememberLogin(int);
    void slotError(const QString &errmsg);
    void slotCloseSocket();
    void slotData(const QString &data);
    void slotTimeout();
    void slotChangeLogin(const QString &text);
    void slotChangePass(const QString &text);
    void slotProtoVersion();
    void slotQuit();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Values 0 to 4 double as the steps of sendAuthStep.
    enum ProtocolState {
        HelloState,
        StartTlsState,
        AuthByIpState,
        AuthByDomainState,
        AuthByLoginState,
        LoggedInState,
        DisconnectedState
    };

    void initialize();
    void setUpBanner();
    void readCredentials();
    void createActions();
    void createTrayIcon();
    void setConnectButton(bool connectRole);
    void clearMenu();
    void setDisconnected();
    void setLoggedIn(const QString &address, const QString &userName);
    void handleReply(const MessageFields &fields);
    void sendAuthStep(int step);
    void refuseLogin();
    void showStatusReport(const QString &shortText, const QString &detailed);
    void showBalloon(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon);
    void digestPassword();
    void saveCredentials();
    void paintFields(const QColor &colour);

    // Set by construction in its documented order before anything reads them.
    int state;
    int statInterval;
    bool passwordHashed;
    bool manualLogin;
    QString bannerPath;
    QString smallBannerPath;
    QString server;
    qint32 programVersion;
    bool noExit;
    bool noLogout;
    bool noLogo;
    bool noUpdate;
    bool noAuto;
    bool noDomain;
    bool noManual;
    bool noSave;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr; // no parent: lives until the process ends
    QString lastError;
    QWidget banner;
    QAction *changeUserAction = nullptr;
    QAction *settingsAction = nullptr;
    QAction *statusAction = nullptr;
    QAction *connectAction = nullptr;
    QAction *quitAction = nullptr;
    QList<QAction *> menuActions;
    // The entries of the last status report, also those a look already took out of the menu,
    // so that the next report destroys all of them.
    QList<QAction *> statActions;
    SocketClient client;
    ReplyJoiner replyJoiner;
    QTimer statTimer;
    QTimer reconnectTimer;
    QSettings *settings = nullptr; // no parent: lives until the process ends
    SettingsDialog settingsDialog;
    StatisticDialog statisticDialog;
    // Built once and reused by every look: each new icon would fill Qt's pixmap cache anew.
    QIcon signedInImage;
    QIcon connectingImage;
    QIcon disconnectedImage;
};

#endif // KORVO_H

/*
 * Drives the tray client's sign-in. The constructor copies the start-up options, builds the tray
 * icon, the menu and the signal wiring, and then connects to the configured server or to the
 * default gateway. Each connection walks a state machine kept in state: slotConnected sends hello,
 * a hello reply asks for starttls, slotEncrypted sends the IP or login step, and handleReply moves
 * on through the domain step and the login form until setLoggedIn. setDisconnected and setLoggedIn
 * rebuild the tray menu from menuActions, and slotError resets to disconnected and arms a
 * single-shot retry that calls slotConnectToHost again.
 */
#include "korvo.h"

#include "messages.h"
#include "parsemessage.h"
#include "protecteddigest.h"
#include "workstation.h"

#include <QAction>
#include <QBrush>
#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QSettings>
#include <QSignalBlocker>
#include <QStringList>

namespace {

// Durations in milliseconds: how long a balloon shows, the wait before a retry after an error, how
// long the start-up banner stays, the delay between signing in and the version query, and the
// period of the statistics poll.
constexpr int BalloonMs = 10000;
constexpr int RetryMs = 3000;
constexpr int BannerMs = 3000;
constexpr int VersionQueryMs = 60000;
constexpr int StatIntervalMs = 10000;

// Field backgrounds: plain white while editing, and a light red tint after the gateway refuses a
// login.
const QColor FieldWhite(255, 255, 255, 255);
const QColor ErrorTint(255, 204, 204);

// Set when a signed-in session fails: the next failure is reported as a lost connection.
// It belongs to the program, which has one main window, not to the window.
bool lostConnectionPending = false;

// Builds an icon from one 16 x 16 image for the normal, off state; the three looks are built once
// in the constructor's initializer list.
QIcon trayImage(const QString &path)
{
    QIcon icon;
    icon.addFile(path, QSize(16, 16), QIcon::Normal, QIcon::Off);
    return icon;
}

} // namespace

// The option fields are copied before setupUi and initialize, because initialize reads noSave,
// noExit and both banner paths.
Korvo::Korvo(const KorvoOptions &options, QWidget *parent)
    : QWidget(parent)
    , signedInImage(trayImage(QStringLiteral(":/korvo.png")))
    , connectingImage(trayImage(QStringLiteral(":/korvo_connecting.png")))
    , disconnectedImage(trayImage(QStringLiteral(":/korvo_noconnect.png")))
{
    bannerPath = options.bannerPath;
    smallBannerPath = options.smallBannerPath;
    server = options.server;
    programVersion = options.programVersion;
    noExit = options.noExit;
    noLogout = options.noLogout;
    noLogo = options.noLogo;
    noUpdate = options.noUpdate;
    noAuto = options.noAuto;
    noDomain = options.noDomain;
    noManual = options.noManual;
    noSave = options.noSave;

    // passwordHashed starts false here, and readCredentials inside initialize sets it when a
    // remembered digest is loaded.
    state = DisconnectedState;
    statInterval = StatIntervalMs;
    passwordHashed = false;

    setupUi(this);
    initialize();

    trayIcon->show();
    // The banner hides itself after BannerMs, or earlier when slotShow runs.
    if (!noLogo) {
        QTimer::singleShot(BannerMs, this, &Korvo::slotHideBanner);
        banner.show();
    }

    // An explicit server wins and the default gateway is the fallback; with neither, the settings
    // dialog opens and no connection starts.
    QString address = server;
    if (address.isEmpty())
        address = defaultGateway();
    if (address.isEmpty()) {
        showBalloon(tr("Warning"),
                    tr("Can't get default gateway. Please specify server address manually."),
                    QSystemTrayIcon::Warning);
        slotSettings();
        return;
    }
    // slotConnectToHost reads the address back from the settings dialog, so it has to be stored
    // there first.
    settingsDialog.setAddress(address);
    slotConnectToHost();
}

// Teardown sends nothing and writes nothing: the link's socket simply drops the connection.
Korvo::~Korvo() = default;

void Korvo::resetProgramState()
{
    lostConnectionPending = false;
}

void Korvo::slotConnectToHost()
{
    // Runs before saveCredentials, so the remembered value is the digest and never the typed
    // password.
    digestPassword();

    const QString address = settingsDialog.address();
    if (address.isEmpty()) {
        showBalloon(tr("Warning"), tr("Server address is not speciefied."),
                    QSystemTrayIcon::Warning);
        slotSettings();
        return;
    }

    // This attempt replaces a pending retry, which would otherwise lay the connecting look over
    // a session that this attempt has signed in meanwhile.
    reconnectTimer.stop();
    saveCredentials();

    // The connecting look, the disabled form and the Disconnect role stay until setLoggedIn or
    // setDisconnected replaces them.
    trayIcon->setIcon(connectingImage);
    const QString status = tr("Try connect to ") + address;
    trayIcon->setToolTip(status);
    statisticDialog.setStatus(status);
    setConnectButton(false);
    groupBox->setEnabled(false);
    client.connectToHost(address);
}

void Korvo::slotIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a double click while disconnected starts a connection; during an attempt or a session
    // it does nothing.
    if (reason == QSystemTrayIcon::DoubleClick && state == DisconnectedState)
        slotConnectToHost();
}

// Reached when automatic sign-in gives up or the user picks Change user. It drops the current link
// and, unless manual login is barred, shows the form and sets manualLogin, so that the next
// connection's slotEncrypted sends the login step instead of the IP step. manualLogin is set after
// slotDisconnect, which clears it.
void Korvo::slotShow()
{
    if (!noManual) {
        show();
        activateWindow();
        slotDisconnect();
        manualLogin = true;
        slotHideBanner();
        return;
    }
    // With manual login barred the failure is only reported, and no retry follows, because
    // slotDisconnect stopped the retry timer.
    slotDisconnect();
    manualLogin = false;
    showBalloon(tr("Error"), QStringLiteral("Can't connect to the server"),
                QSystemTrayIcon::Critical);
    slotHideBanner();
}

void Korvo::slotHideBanner()
{
    banner.hide();
}

void Korvo::slotSettings()
{
    settingsDialog.show();
    settingsDialog.activateWindow();
}

void Korvo::slotStatistic()
{
    statisticDialog.show();
    statisticDialog.activateWindow();
    // Asks for fresh statistics at once instead of waiting for the next poll; slotTimeout sends
    // nothing when not signed in.
    slotTimeout();
}

void Korvo::slotDisconnect()
{
    manualLogin = false;
    reconnectTimer.stop();
    // The window ends the link itself: a failure that the logout runs into is that end, not a
    // failure to report or to retry after.
    const QSignalBlocker quiet(client);
    // setDisconnected sends the logout while the link is still open, and close ends it afterwards;
    // the blocker covers both calls and lasts until this slot returns.
    setDisconnected();
    client.close();
}

void Korvo::slotConnected()
{
    qDebug("Connected to the server");
    replyJoiner.clear();
    // Every connection begins with hello, which handleReply answers by asking for starttls.
    sendAuthStep(HelloState);
}

void Korvo::slotEncrypted()
{
    qDebug("Encrypted");
    replyJoiner.startEncrypted();
    // Only a link whose last step was starttls goes on to sign in: with the login form when
    // slotShow prepared a manual login, and by address otherwise.
    if (state == StartTlsState)
        sendAuthStep(manualLogin ? AuthByLoginState : AuthByIpState);
    else
        qDebug("Bad login proto");
}

void Korvo::slotRememberLogin(int checkState)
{
    // Unchecking wipes the remembered login and digest at once. Checking only sets the flag, and
    // saveCredentials writes the values at the next connection attempt. A partially checked state
    // changes nothing.
    if (checkState == Qt::Unchecked) {
        settings->setValue(QStringLiteral("/korvo/save"), 0);
        settings->setValue(QStringLiteral("/korvo/auth"), QString());
        settings->setValue(QStringLiteral("/korvo/pass"), QString());
    } else if (checkState == Qt::Checked) {
        settings->setValue(QStringLiteral("/korvo/save"), 1);
    }
}

void Korvo::slotError(const QString &errmsg)
{
    // A failure that follows an earlier signed-in failure reports the lost connection, and the
    // failure of a signed-in session only marks it. Any other failure is reported only when its
    // message differs from the last one, so repeated retries against an unreachable server show
    // one balloon.
    if (lostConnectionPending) {
        showBalloon(tr("Error"), tr("Lost connection with the server"), QSystemTrayIcon::Critical);
        lostConnectionPending = false;
    } else if (state == LoggedInState) {
        // Reported only if the retry fails as well.
        lostConnectionPending = true;
    } else if (errmsg != lastError) {
        lastError = errmsg;
        showBalloon(tr("Error"), tr("Can't connect to the server"), QSystemTrayIcon::Critical);
    }
    // Every error re-enables the form, closes the link, shows the disconnected look and arms one
    // retry after RetryMs.
    groupBox->setEnabled(true);
    client.close();
    setDisconnected();
    reconnectTimer.start(RetryMs);
}

void Korvo::slotCloseSocket()
{
    client.close();
}

void Korvo::slotData(const QString &data)
{
    // One chunk can complete several replies or none; an entry without a value could not be
    // parsed, and the entries after it are still handled.
    const QList<std::optional<MessageFields>> replies = replyJoiner.take(data);
    for (const std::optional<MessageFields> &fields : replies) {
        if (fields)
            handleReply(*fields);
        else
            qDebug("Can't parse JSON");
    }
}

void Korvo::slotTimeout()
{
    // Polled by statTimer every statInterval while signed in, and by the status window; the reply
    // ends in showStatusReport.
    if (state == LoggedInState)
        client.send(Message::stat());
}

void Korvo::slotChangeLogin(const QString &)
{
    // Any edit clears the error tint that refuseLogin left.
    paintFields(FieldWhite);
}

void Korvo::slotChangePass(const QString &)
{
    // Typed text is a password again, so digestPassword will hash it at the next attempt. Loading
    // the remembered digest runs this too, which is why readCredentials sets the flag afterwards.
    passwordHashed = false;
    paintFields(FieldWhite);
}

void Korvo::slotProtoVersion()
{
    // Runs once, VersionQueryMs after signing in, and asks nothing if the session has ended
    // meanwhile or updates are turned off.
    if (state == LoggedInState && !noUpdate)
        client.send(Message::proto());
}

// Quitting is not logging out: the session stays open on the gateway's side.
void Korvo::slotQuit()
{
    client.close();
    QCoreApplication::quit();
}

void Korvo::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the button in whichever role it has now: connect or disconnect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        connectBtn->click();
    else
        QWidget::keyPressEvent(event);
}

// The program lives in the tray: closing the window only hides it.
void Korvo::closeEvent(QCloseEvent *event)
{
    if (isVisible())
        hide();
    event->accept();
}

void Korvo::initialize()
{
    // Cleared before any connection, because slotEncrypted reads it to choose the first sign-in
    // step.
    manualLogin = false;
    createActions();
    createTrayIcon();

    connect(trayIcon, &QSystemTrayIcon::activated, this, &Korvo::slotIconActivated);
    connect(&client, &SocketClient::connected, this, &Korvo::slotConnected);
    connect(&client, &SocketClient::encrypted, this, &Korvo::slotEncrypted);
    connect(&client, &SocketClient::error, this, &Korvo::slotError);
    connect(&client, &SocketClient::data, this, &Korvo::slotData);
    connect(&statTimer, &QTimer::timeout, this, &Korvo::slotTimeout);
    connect(&reconnectTimer, &QTimer::timeout, this, &Korvo::slotConnectToHost);
    // Made before the credentials are read, so that reading them runs these slots.
    connect(saveLoginChkBox, &QCheckBox::stateChanged, this, &Korvo::slotRememberLogin);
    connect(loginInput, &QLineEdit::textChanged, this, &Korvo::slotChangeLogin);
    connect(passwordInput, &QLineEdit::textChanged, this, &Korvo::slotChangePass);

    // Gives the button and the menu entry their connect role before any attempt; slotConnectToHost
    // switches it to disconnect.
    setConnectButton(true);

    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint);
    setFixedSize(size());
    setWindowTitle(tr("Velmar authorization program"));
    settingsDialog.setFixedSize(settingsDialog.size());

    setWindowIcon(signedInImage);
    trayIcon->setIcon(signedInImage);
    captionLabel->setPixmap(QPixmap(smallBannerPath));

    // settings has to exist before readCredentials, whose setChecked call runs slotRememberLogin,
    // which writes to it.
    settings = new QSettings(QStringLiteral("Omnar"), QStringLiteral("Velmar"));
    readCredentials();

    // Single shot: each error arms one retry, and the next error arms the next one.
    reconnectTimer.setSingleShot(true);
    setUpBanner();
}

// The banner image is the background texture; a 300 x 150 image fills the banner exactly once.
void Korvo::setUpBanner()
{
    QPalette palette;
    palette.setBrush(QPalette::All, banner.backgroundRole(), QBrush(QPixmap(bannerPath)));
    banner.setPalette(palette);
    banner.setAutoFillBackground(true);
    banner.setWindowFlags(Qt::SplashScreen);
    banner.resize(300, 150);
}

void Korvo::readCredentials()
{
    // With saving barred, the box is unchecked and hidden and nothing is loaded; saveCredentials
    // then never writes, because it needs the box checked.
    if (noSave) {
        saveLoginChkBox->setChecked(false);
        saveLoginChkBox->hide();
        return;
    }
    bool ok = false;
    // A missing or non-numeric value counts as not saved, and only exactly 1 loads the login and
    // the digest.
    const int save = settings->value(QStringLiteral("/korvo/save"), 0).toInt(&ok);
    if (!ok || save != 1)
        return;
    saveLoginChkBox->setChecked(true);
    loginInput->setText(settings->value(QStringLiteral("/korvo/auth"), QString()).toString());
    passwordInput->setText(readProtectedDigest(
            settings->value(QStringLiteral("/korvo/pass"), QString()).toString()));
    // Set after the setText calls, whose change handler cleared the flag: a loaded digest must not
    // be hashed a second time. An empty or unreadable digest leaves it false.
    if (!passwordInput->text().isEmpty())
        passwordHashed = true;
}

void Korvo::createActions()
{
    changeUserAction = new QAction(tr("Change user"), this);
    connect(changeUserAction, &QAction::triggered, this, &Korvo::slotShow);
    settingsAction = new QAction(tr("Settings"), this);
    connect(settingsAction, &QAction::triggered, this, &Korvo::slotSettings);
    statusAction = new QAction(tr("Status"), this);
    connect(statusAction, &QAction::triggered, this, &Korvo::slotStatistic);
    quitAction = new QAction(tr("Quit"), this);
    connect(quitAction, &QAction::triggered, this, &Korvo::slotQuit);
    // connectAction gets its slot from setConnectButton, which swaps it between connecting and
    // disconnecting.
    connectAction = new QAction(tr("Connect"), this);
}

void Korvo::createTrayIcon()
{
    trayMenu = new QMenu;
    const auto separator = [this] {
        auto *action = new QAction(this);
        action->setSeparator(true);
        return action;
    };
    // menuActions is the fixed part of the menu: setDisconnected, setLoggedIn and showStatusReport
    // take every entry out and append this list again, after any status lines.
    menuActions.append(separator());
    menuActions.append(connectAction);
    menuActions.append(changeUserAction);
    menuActions.append(statusAction);
    menuActions.append(separator());
    menuActions.append(settingsAction);
    menuActions.append(separator());
    menuActions.append(quitAction);
    trayMenu->addActions(menuActions);

    // Change user shows only after a login by name, and only when logout is allowed.
    changeUserAction->setVisible(false);
    trayMenu->setDefaultAction(connectAction);
    if (noExit)
        quitAction->setVisible(false);

    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setContextMenu(trayMenu);
}

// The unique connections keep one slot per role even if a role is set twice in a row.
void Korvo::setConnectButton(bool connectRole)
{
    connectBtn->setEnabled(true);
    connectAction->setEnabled(true);

    // from is the slot of the opposite role. With connectRole false, slotConnectToHost is taken
    // off and slotDisconnect attached, so a click during an attempt ends it.
    const auto from = connectRole ? &Korvo::slotDisconnect : &Korvo::slotConnectToHost;
    const auto to = connectRole ? &Korvo::slotConnectToHost : &Korvo::slotDisconnect;
    const QString text = connectRole ? tr("Connect") : tr("Disconnect");

    if (connectRole)
        groupBox->setEnabled(true);
    connectBtn->setText(text);
    disconnect(connectBtn, &QPushButton::clicked, this, from);
    connect(connectBtn, &QPushButton::clicked, this, to, Qt::UniqueConnection);
    connectAction->setText(text);
    disconnect(connectAction, &QAction::triggered, this, from);
    connect(connectAction, &QAction::triggered, this, to, Qt::UniqueConnection);

    // Without logout the user cannot end a session once an attempt has begun.
    if (noLogout) {
        // With noLogout the button is greyed and the menu entry hidden whenever the role is
        // disconnect.
        connectBtn->setEnabled(connectRole);
        connectAction->setVisible(connectRole);
    }
}

// Only takes the entries out: the fixed part is appended again, and the status entries'
// lifetime is the status report's business.
void Korvo::clearMenu()
{
    const QList<QAction *> entries = trayMenu->actions();
    for (QAction *entry : entries)
        trayMenu->removeAction(entry);
}

void Korvo::setDisconnected()
{
    const QString status = tr("Disconnected");
    trayIcon->setToolTip(status);
    statisticDialog.setStatus(status);
    trayIcon->setIcon(disconnectedImage);
    statisticDialog.setStatistic(QString());
    // Rebuilt from the fixed entries only, which drops the status lines of the last report.
    clearMenu();
    trayMenu->addActions(menuActions);
    changeUserAction->setVisible(false);
    setConnectButton(true);
    statTimer.stop();
    state = DisconnectedState;
    if (client.isConnected())
        client.send(Message::logout());
}

void Korvo::setLoggedIn(const QString &address, const QString &userName)
{
    // A further positive reply in the same session changes nothing: the first one sets the status,
    // the poll and the version query.
    if (state == LoggedInState)
        return;

    // One arg() call fills the markers in one pass, so a "%2" inside the user name stays.
    const QString status = userName.isEmpty()
            ? tr("Connected from %1").arg(address)
            : tr("User %1 connected from %2").arg(userName, address);
    trayIcon->setToolTip(status);
    statisticDialog.setStatus(status);
    trayIcon->setIcon(signedInImage);
    statisticDialog.setStatistic(QString());
    clearMenu();
    trayMenu->addActions(menuActions);
    statTimer.start(statInterval);
    state = LoggedInState;
    // On success the form hides, and the program stays in the tray.
    hide();
    showBalloon(address, tr("Logged in"), QSystemTrayIcon::Information);
    QTimer::singleShot(VersionQueryMs, this, &Korvo::slotProtoVersion);
}

void Korvo::handleReply(const MessageFields &fields)
{
    // Sign-in steps move on only when state shows that the reply answers the step last sent, so a
    // reply to an earlier step leaves state alone. A positive sign-in reply signs in whatever the
    // state, and an unknown type shows a protocol error.
    const QString type = fields.value(QStringLiteral("type"));
    // Until TLS is up the peer is unverified: only the replies that lead to TLS count.
    if (!client.isEncrypted() && type != QLatin1String("hello")
        && type != QLatin1String("starttls")) {
        qDebug("Reply before TLS ignored");
        return;
    }
    // Only the exact text "true" counts as positive.
    const bool positive = fields.value(QStringLiteral("status")) == QLatin1String("true");
    const QString ip = fields.value(QStringLiteral("ip"));

    if (type == QLatin1String("hello")) {
        if (state == HelloState)
            sendAuthStep(StartTlsState);
    } else if (type == QLatin1String("starttls")) {
        if (!positive)
            qDebug("Can't start TLS session!");
        else if (state == StartTlsState)
            client.startTls();
    } else if (type == QLatin1String("authByIp")) {
        // A refused IP sign-in falls back to the domain step, and a refused domain sign-in falls
        // back to the login form through slotShow.
        if (positive)
            setLoggedIn(ip, QString());
        else if (state == AuthByIpState)
            sendAuthStep(AuthByDomainState);
    } else if (type == QLatin1String("authByDomain")) {
        if (positive)
            setLoggedIn(ip, QString());
        else if (state == AuthByDomainState)
            slotShow();
    } else if (type == QLatin1String("authByLogin")) {
        // A refused login is handled whatever the state.
        if (positive) {
            setLoggedIn(ip, loginInput->text());
            if (!noLogout)
                changeUserAction->setVisible(true);
        } else {
            refuseLogin();
        }
    } else if (type == QLatin1String("stat")) {
        if (positive)
            showStatusReport(fields.value(QStringLiteral("short")),
                             fields.value(QStringLiteral("detailed")));
    } else if (type == QLatin1String("proto")) {
        // The version is read as a decimal integer; text that is not a number reads as 0.
        if (positive && fields.value(QStringLiteral("version")).toInt(nullptr, 10) > programVersion)
            showBalloon(tr("New version"), tr("New version of authorization program found"),
                        QSystemTrayIcon::Information);
    } else if (type == QLatin1String("baloon")) {
        // Any severity other than warning or error shows as information.
        const QString severity = fields.value(QStringLiteral("severity"));
        QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information;
        if (severity == QLatin1String("warning"))
            icon = QSystemTrayIcon::Warning;
        else if (severity == QLatin1String("error"))
            icon = QSystemTrayIcon::Critical;
        showBalloon(fields.value(QStringLiteral("title")), fields.value(QStringLiteral("msg")),
                    icon);
    } else {
        showBalloon(QStringLiteral("Error"), QStringLiteral("Proto error"),
                    QSystemTrayIcon::Critical);
    }
}

// Stores step in state before sending, so that handleReply can tell which reply is awaited. noAuto
// and noDomain skip steps by recursion: with both set, the IP step moves on to the domain step,
// which calls slotShow and sends nothing. Nothing is sent once signed in.
void Korvo::sendAuthStep(int step)
{
    if (state == LoggedInState)
        return;
    state = step;
    switch (step) {
    case HelloState:
        client.send(Message::hello());
        break;
    case StartTlsState:
        client.send(Message::startTls());
        break;
    case AuthByIpState:
        if (noAuto)
            sendAuthStep(AuthByDomainState);
        else
            client.send(Message::authByIp());
        break;
    case AuthByDomainState:
        if (noDomain)
            slotShow();
        else
            client.send(Message::authByDomain(domainUserName()));
        break;
    case AuthByLoginState:
        client.send(Message::authByLogin(loginInput->text(), passwordInput->text()));
        break;
    }
}

void Korvo::refuseLogin()
{
    showBalloon(tr("Error"), tr("Invalid login or password"), QSystemTrayIcon::Critical);
    // Emptying the field also runs slotChangePass, so the next typed password is hashed anew.
    passwordInput->setText(QString());
    // After the emptying: its change handler turns the fields white.
    paintFields(ErrorTint);
    slotShow();
}

void Korvo::showStatusReport(const QString &shortText, const QString &detailed)
{
    // The dialog gets both parts, and the menu gets only the short part, one entry per line; empty
    // lines stay as empty entries.
    statisticDialog.setStatistic(shortText + QLatin1Char('\n') + detailed);
    const QStringList lines = shortText.split(QLatin1Char('\n'), Qt::KeepEmptyParts);

    clearMenu();
    // The previous report's entries are destroyed only after clearMenu has taken every entry out
    // of the menu.
    qDeleteAll(statActions);
    statActions.clear();
    for (const QString &line : lines) {
        // A menu entry takes "&" as a shortcut marker; doubled, it shows as sent.
        auto *entry = new QAction(QString(line).replace(u'&', QLatin1String("&&")), this);
        statActions.append(entry);
        trayMenu->addAction(entry);
    }
    trayMenu->addActions(menuActions);
}

void Korvo::showBalloon(const QString &title, const QString &text,
                        QSystemTrayIcon::MessageIcon icon)
{
    trayIcon->showMessage(title, text, icon, BalloonMs);
}

// Once per typed password: a field that already holds the digest is sent as it is.
void Korvo::digestPassword()
{
    // An empty field is sent as empty, without hashing.
    if (passwordHashed || passwordInput->text().isEmpty())
        return;
    const QByteArray digest
            = QCryptographicHash::hash(passwordInput->text().toUtf8(), QCryptographicHash::Md5);
    // The MD5 of the UTF-8 text is written back as 32 lowercase hexadecimal digits, the form that
    // readProtectedDigest accepts in clear.
    passwordInput->setText(QString::fromLatin1(digest.toHex()));
    passwordHashed = true;
}

void Korvo::saveCredentials()
{
    // Writes nothing while the box is unchecked. When sealing fails, protectDigest gives empty
    // text, and that replaces the remembered digest.
    if (!saveLoginChkBox->isChecked())
        return;
    settings->setValue(QStringLiteral("/korvo/auth"), loginInput->text());
    settings->setValue(QStringLiteral("/korvo/pass"), protectDigest(passwordInput->text()));
}

// Only the fields' background changes: white on every edit, the error tint after a refusal.
void Korvo::paintFields(const QColor &colour)
{
    QPalette palette;
    palette.setBrush(QPalette::All, loginInput->backgroundRole(), QBrush(colour, Qt::SolidPattern));
    loginInput->setPalette(palette);
    passwordInput->setPalette(palette);
}

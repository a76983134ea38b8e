/*
 * Checks how the window handles the login and password: reading remembered values at start,
 * digesting a typed password before it is sent, sending an existing digest unchanged, and storing
 * the login with a sealed digest only while the save box is ticked. openLoginWindow makes the
 * automatic sign-ins fail so the form appears. connectByPassword clicks Connect, waits for the
 * expected authByLogin message, and returns to the form. protectDigest and readProtectedDigest
 * seal and unseal digests, so tests can prepare stored values and check what the window wrote.
 */
#include "korvoharness.h"
#include "protecteddigest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// The password digest and the remembered login, as the window reads, sends and stores them.
class TestKorvoCredentials : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void readingAtStart_data();
    void readingAtStart();
    void noSaveTouchesNothing();
    void clearDigestIsSentAndResealed();
    void typedPasswordIsDigestedOnce_data();
    void typedPasswordIsDigestedOnce();
    void editedDigestIsDigestedAgain();
    void changingTheLoginKeepsTheDigest();
    void emptyAddressStillDigests();
    void tickingAndUnticking();
    void attemptSavesSealedDigest_data();
    void attemptSavesSealedDigest();
};

namespace {

const QString secretDigest = QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a"); // MD5 "secret"
// 32 hex characters, shaped like a digest but stored unsealed.
const QString clearDigest = QStringLiteral("0123456789abcdef0123456789abcdef");

// Example: authByLogin("user", secretDigest) gives
// {"type":"authByLogin","login":"user","pwd":"5eb65d433a752f20d1da4eb86c784c8a"}, the exact text
// the gateway must receive.
QByteArray authByLogin(const QString &login, const QString &pwd)
{
    return R"({"type":"authByLogin","login":")" + login.toUtf8() + R"(","pwd":")" + pwd.toUtf8()
            + R"("})";
}

// The login window after refused automatic sign-ins, so that Connect signs in by password.
bool openLoginWindow(KorvoHarness &h, const KorvoOptions &base = KorvoHarness::defaultOptions())
{
    KorvoOptions options = base;
    options.noDomain = true;
    // noDomain together with a refused authByIp reply leaves no automatic sign-in that could
    // succeed.
    h.gateway.setReply(QStringLiteral("authByIp"), reply("authByIp", "false"));
    h.start(options);
    // Succeeds only once the window has shown itself within 5 s and the gateway has seen the
    // refused connection close.
    return QTest::qWaitFor([&] { return h.korvo->isVisible(); }, 5000)
            && h.gateway.waitForDisconnected();
}

// One password sign-in attempt from the login window; true once its message arrived.
bool connectByPassword(KorvoHarness &h, const QByteArray &expected)
{
    // The count is read before the click, so waiting for count + 1 waits for a new connection
    // rather than an old one.
    const int count = h.gateway.connectionCount();
    h.connectBtn()->click();
    // False when no new connection arrives or the message differs from expected.
    if (!h.gateway.waitForConnection(count + 1) || !h.gateway.waitForReceived(expected))
        return false;
    // Back to the login window, the fields as they are, as Change user does.
    return h.invoke("slotShow") && h.gateway.waitForDisconnected();
}

bool whiteFields(const KorvoHarness &h)
{
    // Every field must have a pure white base in all three colour groups; a single other colour
    // fails the whole check.
    for (const QLineEdit *field : {h.loginInput(), h.passwordInput()}) {
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (field->palette().brush(group, QPalette::Base).color() != QColor(255, 255, 255, 255))
                return false;
        }
    }
    return true;
}

} // namespace

void TestKorvoCredentials::initTestCase()
{
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    TestGateway::trustTestCa();
}

void TestKorvoCredentials::readingAtStart_data()
{
    QTest::addColumn<QVariant>("save");
    QTest::addColumn<QString>("pass"); // "sealed" stands for the sealed digest of "secret"
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");

    // Only a save flag of exactly 1 ticks the box. With 2, "yes", 0 or nothing stored, the box
    // stays unticked and both fields stay empty. A pass that cannot be unsealed empties only the
    // password, and a digest stored in clear is used as it is.
    QTest::newRow("remembered") << QVariant(1) << "sealed" << true << "user" << secretDigest;
    QTest::newRow("empty pass") << QVariant(1) << "" << true << "user"
                                << "";
    QTest::newRow("digest in clear") << QVariant(1) << clearDigest << true << "user" << clearDigest;
    QTest::newRow("pass not unsealable") << QVariant(1) << "bm90IHNlYWxlZA==" << true << "user"
                                         << "";
    QTest::newRow("save 2") << QVariant(2) << "sealed" << false << ""
                            << "";
    QTest::newRow("save not a number") << QVariant("yes") << "sealed" << false << ""
                                       << "";
    QTest::newRow("save 0") << QVariant(0) << "sealed" << false << ""
                            << "";
    QTest::newRow("nothing stored") << QVariant() << "" << false << ""
                                    << "";
}

void TestKorvoCredentials::readingAtStart()
{
    QFETCH(QVariant, save);
    QFETCH(QString, pass);
    QFETCH(bool, ticked);
    QFETCH(QString, login);
    QFETCH(QString, password);

    KorvoHarness h;
    // Sealed only once the harness exists, so the key comes from this case's own folder.
    if (pass == QLatin1String("sealed"))
        pass = protectDigest(secretDigest);
    // With no save value, nothing is written at all and the file does not exist.
    if (save.isValid())
        h.writeSettings({{"/korvo/save", save}, {"/korvo/auth", "user"}, {"/korvo/pass", pass}});
    const QByteArray before = h.settingsBytes();
    h.start();

    QCOMPARE(h.saveLoginChkBox()->isChecked(), ticked);
    QCOMPARE(h.loginInput()->text(), login);
    QCOMPARE(h.passwordInput()->text(), password);

    if (!ticked) {
        // Nothing written at start, not even the flag.
        QCOMPARE(h.settingsBytes(), before);
        return;
    }
    QVERIFY(whiteFields(h));
    // The flag is written once more and the first attempt saves what the fields hold: the
    // same login and digest, the digest sealed.
    QCOMPARE(h.storedValue("/korvo/save").toInt(), 1);
    QCOMPARE(h.storedValue("/korvo/auth").toString(), QStringLiteral("user"));
    const QString stored = h.storedValue("/korvo/pass").toString();
    QCOMPARE(readProtectedDigest(stored), password);
    // A run of 32 hex digits would mean the digest sits in the file in clear.
    QVERIFY(!stored.contains(QRegularExpression(QStringLiteral("[0-9a-fA-F]{32}"))));
}

// With noSave, the stored values are ignored and the box is hidden; the file stays byte for byte
// the same even after a sign-in with new values and teardown.
void TestKorvoCredentials::noSaveTouchesNothing()
{
    KorvoHarness h;
    h.writeSettings({{"/korvo/save", 1},
                     {"/korvo/auth", "user"},
                     {"/korvo/pass", protectDigest(secretDigest)}});
    const QByteArray before = h.settingsBytes();
    KorvoOptions options = KorvoHarness::defaultOptions();
    options.noSave = true;
    QVERIFY(openLoginWindow(h, options));

    QVERIFY(!h.saveLoginChkBox()->isChecked());
    QVERIFY(!h.saveLoginChkBox()->isVisible());
    QVERIFY(h.loginInput()->text().isEmpty());
    QVERIFY(h.passwordInput()->text().isEmpty());

    QTest::keyClicks(h.loginInput(), QStringLiteral("other"));
    QTest::keyClicks(h.passwordInput(), QStringLiteral("secret"));
    QVERIFY(connectByPassword(h, authByLogin("other", secretDigest)));
    // The window is destroyed before the final read, so any write made at teardown would show up.
    h.destroyWindow();
    QCOMPARE(h.settingsBytes(), before);
}

// A digest stored in clear is sent unchanged and written back sealed after the attempt.
void TestKorvoCredentials::clearDigestIsSentAndResealed()
{
    KorvoHarness h;
    h.writeSettings({{"/korvo/save", 1}, {"/korvo/auth", "user"}, {"/korvo/pass", clearDigest}});
    QVERIFY(openLoginWindow(h));
    QCOMPARE(h.passwordInput()->text(), clearDigest);

    QVERIFY(connectByPassword(h, authByLogin("user", clearDigest)));
    const QString stored = h.storedValue("/korvo/pass").toString();
    QVERIFY(stored != clearDigest);
    QCOMPARE(readProtectedDigest(stored), clearDigest);
}

void TestKorvoCredentials::typedPasswordIsDigestedOnce_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digest");

    QTest::newRow("ascii") << "secret" << secretDigest;
    // Each letter is two bytes in UTF-8, so the expected digest holds only if the password is
    // hashed as those bytes.
    QTest::newRow("cyrillic, two bytes a letter")
            << QStringLiteral("пароль") << QStringLiteral("e242f36f4f95f12966da8fa2efd59992");
}

void TestKorvoCredentials::typedPasswordIsDigestedOnce()
{
    QFETCH(QString, password);
    QFETCH(QString, digest);

    KorvoHarness h;
    QVERIFY(openLoginWindow(h));
    h.loginInput()->setText(QStringLiteral("user"));
    h.passwordInput()->setText(password);

    // After the first attempt, the field shows the digest that was sent in place of the typed
    // password.
    QVERIFY(connectByPassword(h, authByLogin("user", digest)));
    QCOMPARE(h.passwordInput()->text(), digest);
    // The field now holds the digest: the next attempt sends it as it is.
    QVERIFY(connectByPassword(h, authByLogin("user", digest)));
    QCOMPARE(h.passwordInput()->text(), digest);

    // No captured output line may hold either the typed password or its digest.
    for (const QString &line : h.messages.lines()) {
        QVERIFY2(!line.contains(digest), qPrintable(line));
        QVERIFY2(!line.contains(password), qPrintable(line));
    }
}

void TestKorvoCredentials::editedDigestIsDigestedAgain()
{
    KorvoHarness h;
    QVERIFY(openLoginWindow(h));
    h.passwordInput()->setText(QStringLiteral("secret"));
    // An empty login field is sent as an empty "login" value.
    QVERIFY(connectByPassword(h, authByLogin("", secretDigest)));

    // Appending one character leaves the field no longer equal to the digest the window put there,
    // so it is digested again.
    QTest::keyClicks(h.passwordInput(), QStringLiteral("x"));
    QCOMPARE(h.passwordInput()->text(), secretDigest + QLatin1Char('x'));
    // MD5 of the edited field: the digest with an "x" after it.
    QVERIFY(connectByPassword(h,
                              authByLogin("", QStringLiteral("d7e6bd00c207dc09469cfa5b59e65b47"))));
}

void TestKorvoCredentials::changingTheLoginKeepsTheDigest()
{
    KorvoHarness h;
    QVERIFY(openLoginWindow(h));
    h.loginInput()->setText(QStringLiteral("user"));
    h.passwordInput()->setText(QStringLiteral("secret"));
    QVERIFY(connectByPassword(h, authByLogin("user", secretDigest)));

    // The password field still holds the digest, so only the login changes in the next message.
    QTest::keyClicks(h.loginInput(), QStringLiteral("2"));
    QVERIFY(connectByPassword(h, authByLogin("user2", secretDigest)));
}

void TestKorvoCredentials::emptyAddressStillDigests()
{
    KorvoHarness h;
    QVERIFY(openLoginWindow(h));
    h.saveLoginChkBox()->click();
    h.loginInput()->setText(QStringLiteral("user"));
    h.passwordInput()->setText(QStringLiteral("secret"));
    // The address is cleared after the box is ticked and the fields are filled, so the click runs
    // with no server to reach.
    h.settingsDialog()->setAddress(QString());

    h.connectBtn()->click();
    // The password is still replaced by its digest, yet neither login nor digest is stored; only
    // the flag from ticking is.
    QCOMPARE(h.passwordInput()->text(), secretDigest);
    QCOMPARE(h.storedValue("/korvo/save").toInt(), 1);
    QVERIFY(!h.storedValue("/korvo/auth").isValid());
    QVERIFY(!h.storedValue("/korvo/pass").isValid());
}

void TestKorvoCredentials::tickingAndUnticking()
{
    KorvoHarness h;
    QVERIFY(openLoginWindow(h));
    h.loginInput()->setText(QStringLiteral("user"));
    h.passwordInput()->setText(QStringLiteral("secret"));

    // Ticking remembers the wish only; the values follow at the next attempt.
    h.saveLoginChkBox()->click();
    // storedValue runs pending events first, so the write caused by the tick is on disk when read.
    QCOMPARE(h.storedValue("/korvo/save").toInt(), 1);
    QVERIFY(!h.storedValue("/korvo/auth").isValid());
    QVERIFY(connectByPassword(h, authByLogin("user", secretDigest)));
    QCOMPARE(h.storedValue("/korvo/auth").toString(), QStringLiteral("user"));
    QCOMPARE(readProtectedDigest(h.storedValue("/korvo/pass").toString()), secretDigest);

    // Unticking erases both at once; the fields keep their texts.
    h.saveLoginChkBox()->click();
    // Unticking writes 0 and leaves both values reading back as empty strings.
    QCOMPARE(h.storedValue("/korvo/save").toInt(), 0);
    QCOMPARE(h.storedValue("/korvo/auth").toString(), QString());
    QCOMPARE(h.storedValue("/korvo/pass").toString(), QString());
    QCOMPARE(h.loginInput()->text(), QStringLiteral("user"));
    QCOMPARE(h.passwordInput()->text(), secretDigest);
}

void TestKorvoCredentials::attemptSavesSealedDigest_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digest");

    QTest::newRow("password") << "secret" << secretDigest;
    // An empty password is sent as an empty "pwd" value and stored as an empty string.
    QTest::newRow("no password") << ""
                                 << "";
}

void TestKorvoCredentials::attemptSavesSealedDigest()
{
    QFETCH(QString, password);
    QFETCH(QString, digest);

    KorvoHarness h;
    QVERIFY(openLoginWindow(h));
    h.saveLoginChkBox()->click();
    QTest::keyClicks(h.loginInput(), QStringLiteral("user"));
    QTest::keyClicks(h.passwordInput(), password);
    QVERIFY(connectByPassword(h, authByLogin("user", digest)));

    const QString stored = h.storedValue("/korvo/pass").toString();
    QCOMPARE(readProtectedDigest(stored), digest);
    // An empty digest is stored as an empty string rather than as a sealed value.
    QCOMPARE(stored.isEmpty(), digest.isEmpty());

    // Neither the digest nor the password in clear, anywhere in the file or the output.
    const QByteArray file = h.settingsBytes();
    QVERIFY(!file.contains(secretDigest.toLatin1()));
    // The file is searched as Latin-1 for any run of 32 lowercase hex digits, not just the known
    // digest.
    QVERIFY(!QString::fromLatin1(file).contains(
            QRegularExpression(QStringLiteral("[0-9a-f]{32}"))));
    QVERIFY(!file.contains("secret"));
    for (const QString &line : h.messages.lines())
        QVERIFY2(!line.contains(secretDigest) && !line.contains("secret"), qPrintable(line));
}

QTEST_MAIN(TestKorvoCredentials)
#include "tst_korvo_credentials.moc"

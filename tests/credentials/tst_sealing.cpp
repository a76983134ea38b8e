/*
 * Tests the per-user sealing of a password digest. protectDigest turns a digest into a base64
 * string with the help of a key file under XDG_DATA_HOME, readProtectedDigest turns it back, and
 * sealForUser and unsealForUser do the same for raw bytes. init gives each test its own temporary
 * data home through that environment variable, so each test starts with no key, and cleanup
 * removes both again. The checks cover round trips, digests stored in the clear, tampered values,
 * another user's key, file modes under several umasks, damaged key files that sealing replaces,
 * places where no key can be kept, and secrets in the process output.
 */
#include "protecteddigest.h"
#include "sealing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 32 hex digits, the clear form that readProtectedDigest returns unchanged.
const QString digest = QStringLiteral("0123456789abcdef0123456789abcdef");

// Returns the whole st_mode, type bits included, so the tests also check the file type; lstat
// makes a symlink show as a link, and 0 on failure matches no expected mode.
mode_t modeOf(const QString &path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// Everything the process writes to its standard output and error, and every Qt message,
// while it lives.
class OutputCapture
{
public:
    // C streams are flushed before the swap so that text buffered earlier does not land in the
    // file; the dup copies keep the original descriptors for restore. qInstallMessageHandler takes
    // a plain function, so the lambda captures nothing and appends to the static buffer.
    OutputCapture()
    {
        file.open();
        captured.clear();
        previousHandler = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext &, const QString &message) {
                    captured += message.toUtf8();
                });
        fflush(stdout);
        fflush(stderr);
        savedOut = dup(STDOUT_FILENO);
        savedErr = dup(STDERR_FILENO);
        dup2(file.handle(), STDOUT_FILENO);
        dup2(file.handle(), STDERR_FILENO);
    }
    ~OutputCapture() { restore(); }

    // Restores first, which flushes everything into the file before it is read; calling it ends
    // the capture.
    QByteArray text()
    {
        restore();
        file.seek(0);
        return captured + file.readAll();
    }

private:
    void restore()
    {
        // A negative savedOut marks the capture as already restored, so the destructor after
        // text() does nothing.
        if (savedOut < 0)
            return;
        fflush(stdout);
        fflush(stderr);
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        close(savedOut);
        close(savedErr);
        savedOut = savedErr = -1;
        qInstallMessageHandler(previousHandler);
    }

    // Static because the message handler cannot capture; the constructor clears it, so each
    // capture starts empty.
    static inline QByteArray captured;
    QtMessageHandler previousHandler;
    QTemporaryFile file;
    int savedOut = -1;
    int savedErr = -1;
};

} // namespace

class TestSealing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip();
    void readsStoredValue_data();
    void readsStoredValue();
    void tamperedValueReadsEmpty_data();
    void tamperedValueReadsEmpty();
    void otherUsersKeyDoesNotUnseal();
    void keyIsPrivate_data();
    void keyIsPrivate();
    void unusableKeyIsReplacedWhenSealing_data();
    void unusableKeyIsReplacedWhenSealing();
    void nothingSealableStoresNothing();
    void nothingSecretInOutput();

private:
    QString keyFolder() const { return dataHome->path() + QStringLiteral("/Omnar/Velmar"); }
    QString keyPath() const { return keyFolder() + QStringLiteral("/sealing.key"); }
    // Redirects where the sealing code keeps its key, as the tests below rely on.
    void useDataHome(const QString &path) { qputenv("XDG_DATA_HOME", QFile::encodeName(path)); }

    std::unique_ptr<QTemporaryDir> dataHome;
};

void TestSealing::init()
{
    // A new directory for each test, so no key exists at the start.
    dataHome = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome->isValid());
    useDataHome(dataHome->path());
}

void TestSealing::cleanup()
{
    dataHome.reset();
    qunsetenv("XDG_DATA_HOME");
}

void TestSealing::roundTrip()
{
    const QString stored = protectDigest(digest);
    QVERIFY(!stored.isEmpty());
    // The stored form must not contain the digest text.
    QVERIFY(!stored.contains(digest));
    // Strict decoding: any character that is not base64 fails the check.
    QVERIFY(QByteArray::fromBase64Encoding(stored.toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors));
    QCOMPARE(readProtectedDigest(stored), digest);
    // A fresh nonce each time: equal digests do not show as equal values.
    QVERIFY(protectDigest(digest) != stored);
    // An empty digest stays empty instead of being sealed.
    QCOMPARE(protectDigest(QString()), QString());

    // The embedded NUL and the explicit length of 9 check that the byte path keeps data a C string
    // would cut; value() expects sealing to work here.
    const std::string plain("any\0bytes", 9);
    QCOMPARE(unsealForUser(sealForUser(plain).value()), plain);
}

void TestSealing::readsStoredValue_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("digest in clear") << digest << digest;
    // A clear digest passes through with its case kept.
    QTest::newRow("digest in clear, capitals") << digest.toUpper() << digest.toUpper();
    // Anything not exactly 32 hex digits and not a valid sealed value reads as empty.
    QTest::newRow("31 hex digits") << digest.left(31) << QString();
    QTest::newRow("33 hex digits") << digest + u'0' << QString();
    QTest::newRow("32 characters, not all hex") << digest.left(31) + u'g' << QString();
    QTest::newRow("not base64") << QStringLiteral("*not base64*") << QString();
    QTest::newRow("not Latin-1") << QStringLiteral("Жaaa") << QString();
    // Valid base64 but only three bytes once decoded.
    QTest::newRow("too short to be sealed") << QStringLiteral("AAAA") << QString();
    // Valid base64 of 72 bytes that no key ever sealed, so unsealing fails.
    QTest::newRow("never sealed") << QString::fromLatin1(QByteArray(72, 'x').toBase64())
                                  << QString();
}

void TestSealing::readsStoredValue()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);

    // Sealing once creates the key, so a failure below comes from the value and not from a missing
    // key.
    QVERIFY(!protectDigest(digest).isEmpty()); // a key exists, so failures are the value's own
    QCOMPARE(readProtectedDigest(stored), expected);
}

void TestSealing::tamperedValueReadsEmpty_data()
{
    QTest::addColumn<int>("flipAt"); // from the end when negative
    QTest::addColumn<int>("resize"); // bytes added or removed at the end

    QTest::newRow("nonce changed") << 0 << 0;
    QTest::newRow("box changed") << 30 << 0;
    QTest::newRow("last byte changed") << -1 << 0;
    QTest::newRow("one byte cut off") << 0 << -1;
    QTest::newRow("one byte added") << 0 << 1;
}

void TestSealing::tamperedValueReadsEmpty()
{
    QFETCH(int, flipAt);
    QFETCH(int, resize);

    // Works on the decoded bytes, so each change hits the sealed data itself and not its base64
    // text.
    QByteArray sealed = QByteArray::fromBase64(protectDigest(digest).toLatin1());
    if (resize != 0) {
        sealed.resize(sealed.size() + resize);
    } else {
        // Flips the lowest bit; a negative flipAt counts from the end, so -1 on a value of n bytes
        // flips index n - 1.
        sealed[flipAt < 0 ? sealed.size() + flipAt : flipAt] ^= 0x01;
    }
    // Every change reads as empty, never as a wrong digest.
    QCOMPARE(readProtectedDigest(QString::fromLatin1(sealed.toBase64())), QString());
}

void TestSealing::otherUsersKeyDoesNotUnseal()
{
    const QString stored = protectDigest(digest);

    QTemporaryDir otherHome;
    useDataHome(otherHome.path());
    // The other home has no key, so reading fails.
    QCOMPARE(readProtectedDigest(stored), QString());
    // Reading alone creates no key.
    QVERIFY(!QFileInfo::exists(otherHome.path() + QStringLiteral("/Omnar/Velmar")));

    // Sealing creates a key in the other home, yet the old value still does not read with it.
    QVERIFY(!protectDigest(digest).isEmpty());
    QCOMPARE(readProtectedDigest(stored), QString());

    // Back in the first home, its key reads the value again.
    useDataHome(dataHome->path());
    QCOMPARE(readProtectedDigest(stored), digest);
}

void TestSealing::keyIsPrivate_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("folderExistsOpen");

    // Whatever the umask, the folder and key modes checked below must come out the same.
    QTest::newRow("umask 022") << 022 << false;
    QTest::newRow("umask 000") << 0 << false;
    QTest::newRow("umask 077") << 077 << false;
    // A folder that already exists open to all must be tightened to 0700.
    QTest::newRow("folder already there, open to all") << 022 << true;
}

void TestSealing::keyIsPrivate()
{
    QFETCH(int, mask);
    QFETCH(bool, folderExistsOpen);

    if (folderExistsOpen) {
        QVERIFY(QDir().mkpath(keyFolder()));
        QVERIFY(chmod(QFile::encodeName(keyFolder()).constData(), 0777) == 0);
    }
    // The umask is restored at once so that later tests are not affected by it.
    const mode_t previous = umask(mode_t(mask));
    const QString stored = protectDigest(digest);
    umask(previous);

    QVERIFY(!stored.isEmpty());
    QCOMPARE(modeOf(keyFolder()), mode_t(S_IFDIR | 0700));
    QCOMPARE(modeOf(keyPath()), mode_t(S_IFREG | 0600));
    // The key is exactly 32 bytes.
    QCOMPARE(QFileInfo(keyPath()).size(), 32);
    // No temporary file left behind.
    QCOMPARE(QDir(keyFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList {QStringLiteral("sealing.key")});
    QCOMPARE(readProtectedDigest(stored), digest);
}

void TestSealing::unusableKeyIsReplacedWhenSealing_data()
{
    QTest::addColumn<QString>("damage");

    QTest::newRow("cut short") << QStringLiteral("truncate");
    QTest::newRow("too long") << QStringLiteral("append");
    QTest::newRow("readable by others") << QStringLiteral("chmod");
    QTest::newRow("a link to a key") << QStringLiteral("symlink");
    QTest::newRow("a named pipe") << QStringLiteral("fifo");
}

void TestSealing::unusableKeyIsReplacedWhenSealing()
{
    QFETCH(QString, damage);

    // The value is sealed with an intact key first, then the key is damaged.
    const QString stored = protectDigest(digest);
    QFile key(keyPath());
    if (damage == u"truncate") {
        // One byte short of the 32 a key has.
        QVERIFY(key.resize(31));
    } else if (damage == u"append") {
        QVERIFY(key.open(QIODevice::Append));
        QCOMPARE(key.write("x", 1), 1);
        key.close();
    } else if (damage == u"chmod") {
        QVERIFY(chmod(QFile::encodeName(keyPath()).constData(), 0644) == 0);
    } else if (damage == u"fifo") {
        QVERIFY(key.remove());
        QVERIFY(mkfifo(QFile::encodeName(keyPath()).constData(), 0600) == 0);
    } else {
        // The key is moved and linked back, so its content is intact but it is no longer a regular
        // file.
        const QString elsewhere = dataHome->path() + QStringLiteral("/elsewhere.key");
        QVERIFY(key.rename(elsewhere));
        QVERIFY(QFile::link(elsewhere, keyPath()));
    }

    // A damaged key is refused for reading, even in the cases where its bytes are unchanged.
    QCOMPARE(readProtectedDigest(stored), QString());

    // Sealing replaces the damaged key with a new regular 0600 file of 32 bytes, so the old value
    // no longer reads.
    const QString restored = protectDigest(digest);
    QVERIFY(!restored.isEmpty());
    QCOMPARE(modeOf(keyPath()), mode_t(S_IFREG | 0600));
    QCOMPARE(QFileInfo(keyPath()).size(), 32);
    QCOMPARE(readProtectedDigest(restored), digest);
    QCOMPARE(readProtectedDigest(stored), QString());
}

void TestSealing::nothingSealableStoresNothing()
{
    // A folder where the key belongs cannot be replaced.
    QVERIFY(QDir().mkpath(keyPath()));
    QCOMPARE(protectDigest(digest), QString());

    // The data location cannot hold folders at all.
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    // The data home is a regular file, so no folder can be made under it.
    useDataHome(notAFolder.fileName());
    QCOMPARE(protectDigest(digest), QString());
    // The byte-level call reports the failure as well.
    QVERIFY(!sealForUser("x"));
}

void TestSealing::nothingSecretInOutput()
{
    QByteArray output;
    {
        // The capture ends with its scope, before the key file is read, and covers sealing, a good
        // read, a tampered read, bad base64 and a read with another user's key.
        OutputCapture capture;
        const QString stored = protectDigest(digest);
        readProtectedDigest(stored);
        QByteArray tampered = QByteArray::fromBase64(stored.toLatin1());
        tampered[30] ^= 0x01;
        readProtectedDigest(QString::fromLatin1(tampered.toBase64()));
        readProtectedDigest(QStringLiteral("*not base64*"));
        QTemporaryDir otherHome;
        useDataHome(otherHome.path());
        readProtectedDigest(stored);
        useDataHome(dataHome->path());
        output = capture.text();
    }
    QFile keyFile(keyPath());
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QByteArray key = keyFile.readAll();
    QCOMPARE(key.size(), 32);
    // The digest and its base64, and the key raw, in hex of both cases and in base64, must all be
    // absent from the output.
    for (const QByteArray &secret : {digest.toLatin1(), digest.toLatin1().toBase64(), key,
                                     key.toHex(), key.toHex().toUpper(), key.toBase64()}) {
        QVERIFY(!output.contains(secret));
    }
}

QTEST_GUILESS_MAIN(TestSealing)
#include "tst_sealing.moc"

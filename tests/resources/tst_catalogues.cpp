/*
 * Checks the compiled Russian and English translation catalogues in the resource tree in two ways:
 * by loading them into QTranslator, and by parsing the raw .qm bytes with a small reader. After a
 * fixed prefix, the reader walks tag-length-data blocks and keeps the language, the plural rules
 * and one StoredMessage per message record. A truncated length or an unknown message tag leaves
 * the Catalogue invalid. The tests compare the parsed list with the russianMessages table, then
 * check lookups directly and through QCoreApplication, installing a translator only for one test's
 * scope. initTestCase must load the shared Russian translator before the other tests use it.
 */
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTranslator>
#include <QtEndian>

#include <algorithm>
#include <tuple>

namespace {

// One expected catalogue entry. The table below feeds both the stored-content test and the
// data-driven lookup rows.
struct Message
{
    const char *context;
    const char *source;
    const char *russian; // nullptr: the translation is null
};

// Order here does not matter, because the stored-content test sorts both sides by context and
// source before comparing. The table has 42 entries, the count that test checks for.
const Message russianMessages[] = {
        {"QObject", "  korvo.exe [parameters]", "  korvo.exe [параметры]"},
        {"QObject", "Help", "Справка"},
        {"QObject", "Parameters:", "Параметры:"},
        {"QObject", "Usage:", "Использование:"},
        {"QObject", "connect to specified server", "подключиться к указанному серверу"},
        {"QObject", "disable 'Disconnect' menu item", "отключить пункт меню 'Отключиться'"},
        {"QObject", "disable 'Quit' menu item", "отключить пункт меню 'Выход'"},
        {"QObject", "disable domain authorization", "отключить доменную авторизацию"},
        {"QObject", "disable ip address authorization", "отключить авторизацию по ip-адресу"},
        {"QObject", "disable login/password authorization",
         "отключить авторизацию по логину\\паролю"},
        {"QObject", "disable new version notifications", "отключить сообщения о новых версиях"},
        {"QObject", "disable splash screen", "отключить заставку"},
        {"QObject", "do not save credentials", "не сохранять логин и пароль"},
        {"QObject", "show this help", "показать это окно"},
        {"SettingsDialog", "Settings", "Настройки"},
        {"SettingsDialog", "Velmar server address:", "Адрес сервера Велмар:"},
        {"StatisticDialog", "Statistic", "Состояние"},
        {"Korvo", "Can't connect to the server", "Не удалось подключиться"},
        {"Korvo", "Can't get default gateway. Please specify server address manually.",
         "Не удалось получить адрес шлюза. Пожалуйста, укажите адрес вручную."},
        {"Korvo", "Change user", "Сменить пользователя"},
        {"Korvo", "Connect", "Подключиться"},
        {"Korvo", "Connected from %1", "Подключён с %1"},
        {"Korvo", "Disconnect", "Отключиться"},
        {"Korvo", "Disconnected", "Отключён"},
        {"Korvo", "Error", "Ошибка"},
        {"Korvo", "Invalid login or password", "Неправильное имя пользователя или пароль"},
        {"Korvo", "Logged in", "Вход выполнен"},
        {"Korvo", "Lost connection with the server", "Пропало соединение с сервером"},
        {"Korvo", "New version", "Новая версия"},
        {"Korvo", "New version of authorization program found",
         "Обнаружена новая версия программы авторизации"},
        {"Korvo", "Quit", "Выход"},
        {"Korvo", "Server address is not speciefied.", "Адрес сервера не указан."},
        {"Korvo", "Settings", "Настройки"},
        {"Korvo", "Status", "Состояние"},
        {"Korvo", "Try connect to ", "Идёт подключение к "},
        {"Korvo", "User %1 connected from %2", "Пользователь %1 подключен с адреса %2"},
        {"Korvo", "Velmar authorization program", "Программа авторизации Велмар"},
        {"Korvo", "Warning", "Внимание"},
        {"KorvoUI", "Korvo", nullptr},
        {"KorvoUI", "Login:", "Логин:"},
        {"KorvoUI", "Password:", "Пароль:"},
        {"KorvoUI", "Save credentials", "Сохранить логин и пароль"},
};

// One message as a compiled catalogue stores it.
struct StoredMessage
{
    QByteArray context;
    QByteArray source;
    // Compared against an empty array in the test, since no table entry carries a comment.
    QByteArray comment;
    QStringList translations; // a null entry is a null translation

    // Orders by context, then source, so sorting the stored and expected lists lines up the same
    // message at each index. Comment and translations take no part in the ordering.
    bool operator<(const StoredMessage &other) const
    {
        return std::tie(context, source) < std::tie(other.context, other.source);
    }
};

// valid is set only when every byte was read without failure. An unopenable file or a missing
// prefix returns the default, invalid value.
struct Catalogue
{
    bool valid = false;
    QByteArray language;
    QByteArray numerusRules;
    // Kept in the order the records appear in the messages block.
    QList<StoredMessage> messages;
};

// A little reader for the .qm format that lrelease writes: a magic number, then blocks of
// tag, length and data. It lets the tests see what is stored, not only what a lookup finds.
class CatalogueReader
{
public:
    explicit CatalogueReader(const QByteArray &bytes)
        : bytes(bytes)
    {
    }

    // A block is a tag byte, a four-byte big-endian length N, then N bytes of data. Blocks whose
    // tag is none of the three known ones are read and ignored.
    Catalogue read()
    {
        // The prefix every file must start with; any other start returns an invalid catalogue.
        static const QByteArray magic = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
        Catalogue catalogue;
        if (!bytes.startsWith(magic))
            return catalogue;
        position = magic.size();
        // The loop ends exactly at the end of the data. A tag byte with no length after it makes
        // chunk() set failed.
        while (position < bytes.size()) {
            const uchar tag = byte();
            const QByteArray block = chunk();
            // Checked after both reads, because byte() and chunk() only set the flag. A truncated
            // block stops parsing with valid still false.
            if (failed)
                return catalogue;
            if (tag == languageBlock)
                catalogue.language = block;
            else if (tag == numerusRulesBlock)
                catalogue.numerusRules = block;
            else if (tag == messagesBlock && !readMessages(block, catalogue.messages))
                return catalogue;
        }
        catalogue.valid = true;
        return catalogue;
    }

private:
    // Tag bytes of the top-level blocks this reader keeps.
    enum BlockTag : uchar {
        messagesBlock = 0x69,
        numerusRulesBlock = 0x88,
        languageBlock = 0xa7,
    };
    // Field tags inside one message record. endTag closes the record, and any tag not listed makes
    // readMessages fail.
    enum MessageTag : uchar {
        endTag = 1,
        translationTag = 3,
        sourceTag = 6,
        contextTag = 7,
        commentTag = 8,
    };

    // Uses a second reader over just this block, so its position, failed flag and bounds checks
    // stop at the block's end rather than the file's. Translation fields may repeat and are
    // appended, while a repeated source, context or comment field overwrites the earlier one.
    static bool readMessages(const QByteArray &block, QList<StoredMessage> &messages)
    {
        CatalogueReader reader(block);
        while (reader.position < block.size()) {
            StoredMessage message;
            // At the end of data byte() returns 0 and sets failed. The !failed test then ends a
            // record that runs off the block, and the check below reports it.
            for (uchar tag = reader.byte(); tag != endTag && !reader.failed; tag = reader.byte()) {
                if (tag == translationTag)
                    message.translations << reader.translation();
                else if (tag == sourceTag)
                    message.source = reader.chunk();
                else if (tag == contextTag)
                    message.context = reader.chunk();
                else if (tag == commentTag)
                    message.comment = reader.chunk();
                else
                    return false;
            }
            if (reader.failed)
                return false;
            messages << message;
        }
        return true;
    }

    // Callers must test failed rather than the returned value, since 0 is also returned on
    // overrun.
    uchar byte()
    {
        if (position >= bytes.size()) {
            failed = true;
            return 0;
        }
        return uchar(bytes[position++]);
    }

    // Reads a four-byte big-endian unsigned length. With fewer than four bytes left it sets failed
    // and does not advance.
    quint32 length()
    {
        if (bytes.size() - position < 4) {
            failed = true;
            return 0;
        }
        const quint32 value = qFromBigEndian<quint32>(bytes.constData() + position);
        position += 4;
        return value;
    }

    QByteArray chunk()
    {
        const quint32 size = length();
        // The remaining count is compared as unsigned, so a huge length fails instead of moving
        // position past the end. Example: with 10 bytes left, a size of 12 sets failed.
        if (failed || size > quint32(bytes.size() - position)) {
            failed = true;
            return {};
        }
        const QByteArray data = bytes.mid(position, size);
        position += size;
        return data;
    }

    // UTF-16, big-endian; the length 0xffffffff marks a null translation.
    QString translation()
    {
        // Peeks without advancing, so a non-null length is read again by chunk() below.
        if (bytes.size() - position >= 4
            && qFromBigEndian<quint32>(bytes.constData() + position) == 0xffffffff) {
            position += 4;
            return {};
        }
        const QByteArray data = chunk();
        // One character per two bytes, so an odd trailing byte is dropped; for example, 7 bytes
        // give 3 characters.
        QString text(data.size() / 2, Qt::Uninitialized);
        // Converts each big-endian 16-bit unit into host order, straight into the string's buffer.
        qFromBigEndian<char16_t>(data.constData(), text.size(), text.data());
        return text;
    }

    QByteArray bytes;
    // Offset of the next unread byte within bytes.
    int position = 0;
    // Never cleared once set.
    bool failed = false;
};

// An unopenable path yields a default Catalogue with valid false, the same result as a malformed
// file.
Catalogue readCatalogue(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return CatalogueReader(file.readAll()).read();
}

// Maps nullptr to a null QString rather than an empty one, so callers can test a null translation
// with isNull().
QString russianText(const Message &message)
{
    return message.russian ? QString::fromUtf8(message.russian) : QString();
}

// Installs a translator for the length of one test function.
class InstalledTranslator
{
public:
    // The translator is held by reference and removed in the destructor, so it must outlive this
    // object.
    explicit InstalledTranslator(QTranslator &translator)
        : translator(translator)
    {
        QCoreApplication::installTranslator(&translator);
    }
    ~InstalledTranslator() { QCoreApplication::removeTranslator(&translator); }

private:
    QTranslator &translator;
};

} // namespace

class TestCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void russianCatalogueStoresExactlyItsMessages();
    void russianLookups_data();
    void russianLookups();
    void englishCatalogueIsEmpty();
    void textsOutsideTheCatalogueStayEnglish_data();
    void textsOutsideTheCatalogueStayEnglish();

private:
    // Loaded once in initTestCase and shared by every test. It is installed into the application
    // only while an InstalledTranslator is in scope.
    QTranslator russian;
};

void TestCatalogues::initTestCase()
{
    // If this check fails, Qt Test runs none of the test functions.
    QVERIFY(russian.load(QStringLiteral(":/locale_rus.qm")));
}

void TestCatalogues::russianCatalogueStoresExactlyItsMessages()
{
    const Catalogue catalogue = readCatalogue(QStringLiteral(":/locale_rus.qm"));
    QVERIFY(catalogue.valid);
    QCOMPARE(catalogue.language, QByteArray("ru_RU"));
    QCOMPARE(russian.language(), QStringLiteral("ru_RU"));
    // Three plural forms, unlike English's two; nothing uses them, but they come with the
    // language.
    QVERIFY(!catalogue.numerusRules.isEmpty());
    // Compares the raw plural-rule bytes of the two catalogues.
    QVERIFY(catalogue.numerusRules != readCatalogue(QStringLiteral(":/locale_en.qm")).numerusRules);

    QList<StoredMessage> expected;
    for (const Message &message : russianMessages)
        expected << StoredMessage {message.context, message.source, {}, {russianText(message)}};
    QList<StoredMessage> stored = catalogue.messages;
    std::sort(expected.begin(), expected.end());
    std::sort(stored.begin(), stored.end());
    // expected is built from the same 42-entry table, so indexing both lists in the loop stays in
    // range once this passes.
    QCOMPARE(stored.size(), 42);
    for (int i = 0; i < stored.size(); ++i) {
        QCOMPARE(stored[i].context, expected[i].context);
        QCOMPARE(stored[i].source, expected[i].source);
        QCOMPARE(stored[i].comment, QByteArray());
        QCOMPARE(stored[i].translations, expected[i].translations);
        // QStringList equality treats null and empty strings as equal, so this isNull comparison
        // is what catches a null stored as empty, or the reverse.
        QCOMPARE(stored[i].translations.first().isNull(),
                 expected[i].translations.first().isNull());
    }
}

void TestCatalogues::russianLookups_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("translation");
    for (const Message &message : russianMessages) {
        // Row names join context and source, for example "QObject: Help".
        QTest::addRow("%s: %s", message.context, message.source)
                << QByteArray(message.context) << QByteArray(message.source)
                << russianText(message);
    }
}

void TestCatalogues::russianLookups()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QFETCH(QString, translation);

    const QString found = russian.translate(context, source);
    // Needed because QCOMPARE on QString treats null and empty as equal.
    QCOMPARE(found.isNull(), translation.isNull());
    QCOMPARE(found, translation);
    // What the program shows: a null translation falls back to the English source.
    const InstalledTranslator installed(russian);
    // For the KorvoUI "Korvo" row the table translation is null, so the expected text is the
    // source itself, "Korvo".
    QCOMPARE(QCoreApplication::translate(context, source),
             translation.isNull() ? QString::fromUtf8(source) : translation);
}

void TestCatalogues::englishCatalogueIsEmpty()
{
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/locale_en.qm")));
    // The English catalogue has no messages, only language and plural rules, so the lookups below
    // return their source text.
    QVERIFY(english.isEmpty());
    QCOMPARE(english.language(), QStringLiteral("en_US"));

    const Catalogue catalogue = readCatalogue(QStringLiteral(":/locale_en.qm"));
    QVERIFY(catalogue.valid);
    QVERIFY(catalogue.messages.isEmpty());
    QVERIFY(!catalogue.numerusRules.isEmpty());

    const InstalledTranslator installed(english);
    QCOMPARE(QCoreApplication::translate("Korvo", "Settings"), QStringLiteral("Settings"));
    QCOMPARE(QCoreApplication::translate("QObject", "Help"), QStringLiteral("Help"));
}

void TestCatalogues::textsOutsideTheCatalogueStayEnglish_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("no-tray title") << QStringLiteral("korvo");
    QTest::newRow("no-tray text") << QStringLiteral(
            "I couldn't detect any system tray on this system.");
}

void TestCatalogues::textsOutsideTheCatalogueStayEnglish()
{
    QFETCH(QString, source);
    const InstalledTranslator installed(russian);
    // The catalogue is at work for its own texts of the same context.
    QCOMPARE(QCoreApplication::translate("QObject", "Help"), QStringLiteral("Справка"));
    // The source goes through UTF-8 for the const char * overload. The Help check above shows the
    // translator is installed, so getting the input back means these texts have no entry.
    QCOMPARE(QCoreApplication::translate("QObject", source.toUtf8().constData()), source);
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"

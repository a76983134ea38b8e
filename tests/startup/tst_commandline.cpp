/*
 * Tests the command-line reader, the usage text and the locale-to-resource choice without starting
 * the client. Each parsing row gives raw argument bytes, the expected server text, the switches
 * set in declaration order and whether help was asked for. parse builds a real argv from them, and
 * switchesSet turns the option flags into names for comparison. The usage tests install
 * translators from the resource tree and skip when a catalogue is not built. localeChoice checks
 * which exact locale names select the Russian catalogue and banners.
 */
#include "commandline.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>
#include <QtTest>

namespace {

// Runs the reader over a real argument vector: the program name, the arguments, a null entry.
bool parse(const QByteArrayList &arguments, KorvoOptions &options)
{
    // The first entry stands for the program name, so the reader must skip it; storage must
    // outlive argv, because argv holds pointers into its buffers.
    QByteArrayList storage = QByteArrayList {"korvo"} + arguments;
    QList<char *> argv;
    for (QByteArray &argument : storage)
        argv.append(argument.data());
    argv.append(nullptr);
    // argc counts the program name and the arguments but not the null entry, as a real main
    // receives them: {"--help"} gives argc 2 and three pointers.
    return parseCommandLine(int(storage.size()), argv.data(), options);
}

QStringList switchesSet(const KorvoOptions &options)
{
    QStringList names;
    // Listed in a fixed order, so each row's expected switch list follows this order whatever
    // order its arguments had.
    const std::pair<const char *, bool> switches[] = {
            {"noExit", options.noExit},     {"noLogout", options.noLogout},
            {"noLogo", options.noLogo},     {"noUpdate", options.noUpdate},
            {"noAuto", options.noAuto},     {"noDomain", options.noDomain},
            {"noManual", options.noManual}, {"noSave", options.noSave},
    };
    for (const auto &[name, set] : switches) {
        if (set)
            names.append(QLatin1String(name));
    }
    return names;
}

const QString englishUsage
        = QStringLiteral("Usage:\n"
                         "  korvo.exe [parameters]\n"
                         "Parameters:\n"
                         "  --server (server ip)\t- connect to specified server\n"
                         "  --noexit\t\t- disable 'Quit' menu item\n"
                         "  --nologout\t\t- disable 'Disconnect' menu item\n"
                         "  --nologo\t\t- disable splash screen\n"
                         "  --noupdate\t\t- disable new version notifications\n"
                         "  --noauto\t\t- disable ip address authorization\n"
                         "  --nodomain\t\t- disable domain authorization\n"
                         "  --nomanual\t\t- disable login/password authorization\n"
                         "  --nosave\t\t- do not save credentials\n"
                         "  --help\t\t- show this help\n");

const QString russianUsage
        = QStringLiteral("Использование:\n"
                         "  korvo.exe [параметры]\n"
                         "Параметры:\n"
                         "  --server (server ip)\t- подключиться к указанному серверу\n"
                         "  --noexit\t\t- отключить пункт меню 'Выход'\n"
                         "  --nologout\t\t- отключить пункт меню 'Отключиться'\n"
                         "  --nologo\t\t- отключить заставку\n"
                         "  --noupdate\t\t- отключить сообщения о новых версиях\n"
                         "  --noauto\t\t- отключить авторизацию по ip-адресу\n"
                         "  --nodomain\t\t- отключить доменную авторизацию\n"
                         "  --nomanual\t\t- отключить авторизацию по логину\\паролю\n"
                         "  --nosave\t\t- не сохранять логин и пароль\n"
                         "  --help\t\t- показать это окно\n");

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data();
    void parsing();
    void leavesTheRestAlone();
    void usageInEnglish_data();
    void usageInEnglish();
    void usageInRussian();
    void localeChoice_data();
    void localeChoice();
};

void TestCommandLine::parsing_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("help");

    const QStringList none;
    QTest::newRow("no arguments") << QByteArrayList {} << "" << none << false;

    QTest::newRow("--help") << QByteArrayList {"--help"} << "" << none << true;
    QTest::newRow("-h") << QByteArrayList {"-h"} << "" << none << true;
    QTest::newRow("/?") << QByteArrayList {"/?"} << "" << none << true;
    // Help does not stop the reading: switches and the server before and after --help are still
    // applied, and the return value is true.
    QTest::newRow("help among other options")
            << QByteArrayList {"--nologo", "--server", "10.0.0.1", "--help", "--nosave"}
            << "10.0.0.1" << QStringList {"noLogo", "noSave"} << true;
    // Help is recognised only by an exact, case-sensitive match of the whole argument; each of
    // these forms is ignored, sets nothing and returns false.
    for (const char *variant :
         {"--Help", "--HELP", "-H", "/?x", "--help=1", "-h=", "help", "--help "})
        QTest::newRow(variant) << QByteArrayList {variant} << "" << none << false;

    QTest::newRow("--noexit") << QByteArrayList {"--noexit"} << "" << QStringList {"noExit"}
                              << false;
    QTest::newRow("--nologout") << QByteArrayList {"--nologout"} << "" << QStringList {"noLogout"}
                                << false;
    QTest::newRow("--nologo") << QByteArrayList {"--nologo"} << "" << QStringList {"noLogo"}
                              << false;
    QTest::newRow("--noupdate") << QByteArrayList {"--noupdate"} << "" << QStringList {"noUpdate"}
                                << false;
    QTest::newRow("--noauto") << QByteArrayList {"--noauto"} << "" << QStringList {"noAuto"}
                              << false;
    QTest::newRow("--nodomain") << QByteArrayList {"--nodomain"} << "" << QStringList {"noDomain"}
                                << false;
    QTest::newRow("--nomanual") << QByteArrayList {"--nomanual"} << "" << QStringList {"noManual"}
                                << false;
    QTest::newRow("--nosave") << QByteArrayList {"--nosave"} << "" << QStringList {"noSave"}
                              << false;
    // Repeating a switch is harmless and argument order does not matter; the names come out in
    // switchesSet's order.
    QTest::newRow("all switches, reversed, one twice")
            << QByteArrayList {"--nosave", "--nomanual", "--nodomain", "--noauto", "--noupdate",
                               "--nologo", "--nologout", "--noexit",   "--nosave"}
            << "" << QStringList {"noExit", "noLogout", "noLogo",   "noUpdate",
                                  "noAuto", "noDomain", "noManual", "noSave"}
            << false;
    // Switches need an exact match too: no case folding, no '=value', no single dash, and no
    // shorter or longer form.
    for (const char *variant : {"--NoExit", "--NOSAVE", "--nologo=1", "--nologo=", "-nologo",
                                "nologo", "--nolog", "--nologos"})
        QTest::newRow(variant) << QByteArrayList {variant} << "" << none << false;

    QTest::newRow("--server and an address")
            << QByteArrayList {"--server", "10.0.0.1"} << "10.0.0.1" << none << false;
    QTest::newRow("joined form") << QByteArrayList {"--server=10.0.0.1"} << "10.0.0.1" << none
                                 << false;
    QTest::newRow("two --server values are joined")
            << QByteArrayList {"--server", "10.0.", "--server", "0.1"} << "10.0.0.1" << none
            << false;
    QTest::newRow("joined form, then --server appends")
            << QByteArrayList {"--server=10.0.", "--server", "0.1"} << "10.0.0.1" << none << false;
    // The joined form replaces whatever was collected while the separate form appends, so the
    // result depends on which kind came last; a joined form with nothing after '=' clears the
    // value.
    QTest::newRow("--server, then joined form replaces")
            << QByteArrayList {"--server", "a", "--server=10.0.0.1"} << "10.0.0.1" << none << false;
    QTest::newRow("joined value keeps further '='")
            << QByteArrayList {"--server=a=b=c"} << "a=b=c" << none << false;
    QTest::newRow("joined form with nothing after '='")
            << QByteArrayList {"--server", "a", "--server="} << "" << none << false;
    // Only the '--server' prefix and the first '=' matter: the 'host:x' between them is ignored,
    // and everything after that '=' is the value, further '=' included.
    QTest::newRow("only the beginning and an '=' count")
            << QByteArrayList {"--serverhost:x=10.0.0.1"} << "10.0.0.1" << none << false;
    // The argument after --server becomes the server text and is then read again as an argument of
    // its own, so '--nologo' also sets noLogo and '--help' also asks for help.
    QTest::newRow("--server value examined again") << QByteArrayList {"--server", "--nologo"}
                                                   << "--nologo" << QStringList {"noLogo"} << false;
    QTest::newRow("--server value that asks for help")
            << QByteArrayList {"--server", "--help"} << "--help" << none << true;
    // Read again, the second --server appends 'x' to the '--server' already taken, giving
    // '--serverx'; a joined form in that place replaces the value, giving 'b'.
    QTest::newRow("--server value that is --server")
            << QByteArrayList {"--server", "--server", "x"} << "--serverx" << none << false;
    QTest::newRow("--server value that is the joined form")
            << QByteArrayList {"--server", "--server=b"} << "b" << none << false;
    // A trailing --server has no argument to take and leaves any earlier value as it was.
    QTest::newRow("--server last") << QByteArrayList {"--server"} << "" << none << false;
    QTest::newRow("--server last keeps earlier value")
            << QByteArrayList {"--server", "a", "--server"} << "a" << none << false;
    // An empty argument after --server appends nothing, and the switch after it is still read.
    QTest::newRow("--server and an empty argument")
            << QByteArrayList {"--server", "", "--nosave"} << "" << QStringList {"noSave"} << false;
    for (const char *variant : {"--Server=10.0.0.1", "-server=10.0.0.1", "x--server=1", "--serverx",
                                "--SERVER", "server"})
        QTest::newRow(variant) << QByteArrayList {variant, "10.0.0.9"} << "" << none << false;

    // --lang leaves no trace in the options checked here; its following argument is still read on
    // its own, so a switch in that place takes effect.
    QTest::newRow("--lang and a value")
            << QByteArrayList {"--lang", "ru", "--nosave"} << "" << QStringList {"noSave"} << false;
    QTest::newRow("--lang value examined again")
            << QByteArrayList {"--lang", "--nologo"} << "" << QStringList {"noLogo"} << false;
    QTest::newRow("--lang last") << QByteArrayList {"--lang"} << "" << none << false;

    // Each byte becomes one Latin-1 character rather than being read as UTF-8, so the expected
    // text is built with fromLatin1 from the same bytes.
    QTest::newRow("bytes taken one character per byte")
            << QByteArrayList {"--server", "\xc3\xa9\xff"} << QString::fromLatin1("\xc3\xa9\xff")
            << none << false;
    QTest::newRow("bytes in the joined form") << QByteArrayList {"--server=\xe9t\xe9"}
                                              << QString::fromLatin1("\xe9t\xe9") << none << false;
    // Unknown arguments, including a lone '--', '=' and the joined '--lang=ru', are ignored
    // without setting anything or asking for help.
    QTest::newRow("unknown arguments")
            << QByteArrayList {"foo", "-x", "--", "=", "--lang=ru"} << "" << none << false;
}

void TestCommandLine::parsing()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, server);
    QFETCH(QStringList, switches);
    QFETCH(bool, help);

    KorvoOptions options;
    // The return value of the reader is whether help was asked for.
    QCOMPARE(parse(arguments, options), help);
    QCOMPARE(options.server, server);
    QCOMPARE(switchesSet(options), switches);
}

void TestCommandLine::leavesTheRestAlone()
{
    KorvoOptions options;
    options.bannerPath = QStringLiteral(":/b.png");
    options.smallBannerPath = QStringLiteral(":/s.png");
    // Fields the reader does not own keep what was set before the call, and programVersion must
    // still hold the 1 of a default-constructed KorvoOptions.
    parse({"--server", "10.0.0.1", "--noexit", "--help"}, options);
    QCOMPARE(options.bannerPath, QStringLiteral(":/b.png"));
    QCOMPARE(options.smallBannerPath, QStringLiteral(":/s.png"));
    QCOMPARE(options.programVersion, 1);
}

void TestCommandLine::usageInEnglish_data()
{
    QTest::addColumn<QString>("catalogue");
    // With no translator the source strings are used, so both rows must give the same English
    // usage.
    QTest::newRow("no translator") << QString();
    QTest::newRow("English catalogue") << QStringLiteral(":/locale_en.qm");
}

void TestCommandLine::usageInEnglish()
{
    QFETCH(QString, catalogue);
    QTranslator translator;
    if (!catalogue.isEmpty()) {
        // A missing compiled catalogue skips the row instead of failing it.
        if (!QFile::exists(catalogue))
            QSKIP("the resource tree has no :/locale_en.qm (the resources target is not built)");
        QVERIFY(translator.load(catalogue));
        // The English catalogue has no messages, so installing it reports false; it is
        // installed all the same.
        QCoreApplication::installTranslator(&translator);
    }
    QCOMPARE(usageText(), englishUsage);
    // Removed so that later tests see untranslated strings; for the row with no translator,
    // removeTranslator just returns false.
    QCoreApplication::removeTranslator(&translator);
}

void TestCommandLine::usageInRussian()
{
    if (!QFile::exists(QStringLiteral(":/locale_rus.qm")))
        QSKIP("the resource tree has no :/locale_rus.qm (the resources target is not built)");
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/locale_rus.qm")));
    // Unlike the English catalogue, the Russian one has messages, so installing it must report
    // true.
    QVERIFY(QCoreApplication::installTranslator(&translator));

    QCOMPARE(usageText(), russianUsage);
    // Look-ups use the context QObject, which is where these strings are expected to sit in the
    // catalogue.
    QCOMPARE(QCoreApplication::translate("QObject", "Help"), QStringLiteral("Справка"));
    // The no-tray box has no Russian entry and stays English.
    QCOMPARE(QCoreApplication::translate("QObject", "korvo"), QStringLiteral("korvo"));
    QCOMPARE(QCoreApplication::translate("QObject",
                                         "I couldn't detect any system tray on this system."),
             QStringLiteral("I couldn't detect any system tray on this system."));
    QCoreApplication::removeTranslator(&translator);
}

void TestCommandLine::localeChoice_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<bool>("russian");
    // Only the exact name ru_RU selects Russian: other Russian regions, a bare language, other
    // case, a hyphen, an encoding suffix or a leading space all fall back to English.
    QTest::newRow("ru_RU") << "ru_RU" << true;
    for (const char *name : {"ru_UA", "ru_BY", "ru", "en_US", "C", "", "ru_ru", "RU_RU", "ru-RU",
                             "ru_RU.UTF-8", " ru_RU"})
        QTest::addRow("'%s'", name) << name << false;
}

void TestCommandLine::localeChoice()
{
    QFETCH(QString, localeName);
    QFETCH(bool, russian);
    // The catalogue and both banner paths are checked as one set, so a choice that mixed languages
    // fails.
    const LocaleResources chosen = localeResources(localeName);
    if (russian) {
        QCOMPARE(chosen.catalogue, QStringLiteral(":/locale_rus.qm"));
        QCOMPARE(chosen.bannerPath, QStringLiteral(":/korvo_banner_ru.png"));
        QCOMPARE(chosen.smallBannerPath, QStringLiteral(":/korvo_banner_small_ru.png"));
    } else {
        QCOMPARE(chosen.catalogue, QStringLiteral(":/locale_en.qm"));
        QCOMPARE(chosen.bannerPath, QStringLiteral(":/korvo_banner.png"));
        QCOMPARE(chosen.smallBannerPath, QStringLiteral(":/korvo_banner_small.png"));
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

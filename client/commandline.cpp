/*
 * Turns the client's arguments into KorvoOptions, builds the usage text in the installed language,
 * and picks the catalogue and banners for a locale. parseCommandLine visits every argument once,
 * in order. Help forms set the returned flag without stopping the walk. "--server" appends the
 * following argument to the server. Named switches are found in a table of member pointers and set
 * true. "--server=VALUE" replaces the server. usageText translates at call time, so it must run
 * after the translator is installed.
 */
#include "commandline.h"

#include <QCoreApplication>

namespace {

bool isHelpOption(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h")
            || argument == QLatin1String("/?");
}

// The switch named by argument, or nullptr when it is none of them.
bool *switchFor(const QString &argument, KorvoOptions &options)
{
    // Each entry pairs a switch name with a pointer to a bool member. The pointer returned points
    // into the caller's options object.
    static const struct
    {
        const char *name;
        bool KorvoOptions::*flag;
    } switches[] = {
            {"--noexit", &KorvoOptions::noExit},     {"--nologout", &KorvoOptions::noLogout},
            {"--nologo", &KorvoOptions::noLogo},     {"--noupdate", &KorvoOptions::noUpdate},
            {"--noauto", &KorvoOptions::noAuto},     {"--nodomain", &KorvoOptions::noDomain},
            {"--nomanual", &KorvoOptions::noManual}, {"--nosave", &KorvoOptions::noSave},
    };
    for (const auto &entry : switches) {
        if (argument == QLatin1String(entry.name))
            return &(options.*entry.flag);
    }
    return nullptr;
}

} // namespace

bool parseCommandLine(int argc, char **argv, KorvoOptions &options)
{
    bool help = false;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLatin1(argv[i]);
        if (isHelpOption(argument)) {
            // Parsing goes on after a help form, so the options still reflect every other
            // argument.
            help = true;
        } else if (argument == QLatin1String("--server")) {
            // The value is only peeked at: it gets its own turn like any other argument.
            if (i + 1 < argc)
                options.server += QString::fromLatin1(argv[i + 1]);
        } else if (bool *flag = switchFor(argument, options)) {
            *flag = true;
        } else if (argument.startsWith(QLatin1String("--server"))
                   && argument.contains(QLatin1Char('='))) {
            options.server = argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
        }
        // Anything else is ignored. That includes "--lang": the language follows the system
        // locale, and its value, like the one after "--server", is examined in its own turn.
    }
    return help;
}

QString usageText()
{
    // The option names and tabs stay as they are in every language.
    static const struct
    {
        const char *fixed;
        // Marked with QT_TRANSLATE_NOOP only for extraction. The lookup happens below, under the
        // same "QObject" context.
        const char *description;
    } lines[] = {
            {"", QT_TRANSLATE_NOOP("QObject", "Usage:")},
            {"", QT_TRANSLATE_NOOP("QObject", "  korvo.exe [parameters]")},
            {"", QT_TRANSLATE_NOOP("QObject", "Parameters:")},
            {"  --server (server ip)\t- ",
             QT_TRANSLATE_NOOP("QObject", "connect to specified server")},
            {"  --noexit\t\t- ", QT_TRANSLATE_NOOP("QObject", "disable 'Quit' menu item")},
            {"  --nologout\t\t- ", QT_TRANSLATE_NOOP("QObject", "disable 'Disconnect' menu item")},
            {"  --nologo\t\t- ", QT_TRANSLATE_NOOP("QObject", "disable splash screen")},
            {"  --noupdate\t\t- ",
             QT_TRANSLATE_NOOP("QObject", "disable new version notifications")},
            {"  --noauto\t\t- ", QT_TRANSLATE_NOOP("QObject", "disable ip address authorization")},
            {"  --nodomain\t\t- ", QT_TRANSLATE_NOOP("QObject", "disable domain authorization")},
            {"  --nomanual\t\t- ",
             QT_TRANSLATE_NOOP("QObject", "disable login/password authorization")},
            {"  --nosave\t\t- ", QT_TRANSLATE_NOOP("QObject", "do not save credentials")},
            {"  --help\t\t- ", QT_TRANSLATE_NOOP("QObject", "show this help")},
    };
    QString text;
    // The first three lines have an empty fixed part. Every line ends in a newline, including the
    // last.
    for (const auto &line : lines) {
        text += QLatin1String(line.fixed);
        text += QCoreApplication::translate("QObject", line.description);
        text += QLatin1Char('\n');
    }
    return text;
}

LocaleResources localeResources(const QString &localeName)
{
    // Only the exact name "ru_RU" selects the Russian set, so "ru_UA" and every other locale get
    // the English files.
    if (localeName == QLatin1String("ru_RU"))
        return {QStringLiteral(":/locale_rus.qm"), QStringLiteral(":/korvo_banner_ru.png"),
                QStringLiteral(":/korvo_banner_small_ru.png")};
    return {QStringLiteral(":/locale_en.qm"), QStringLiteral(":/korvo_banner.png"),
            QStringLiteral(":/korvo_banner_small.png")};
}

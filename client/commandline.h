#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "korvooptions.h"

#include <QString>

// Reads the arguments after the program name into options, leaving the banner paths
// alone. Returns whether the usage box was asked for.
bool parseCommandLine(int argc, char **argv, KorvoOptions &options);

// The usage box's text, its descriptions translated by the installed translator.
QString usageText();

// What the system locale decides at start: the translation catalogue and the two banners.
struct LocaleResources
{
    QString catalogue;
    QString bannerPath;
    QString smallBannerPath;
};

LocaleResources localeResources(const QString &localeName);

#endif // COMMANDLINE_H

#ifndef KORVOOPTIONS_H
#define KORVOOPTIONS_H

#include <QString>

// What start-up hands to the main window; the window copies every field.
struct KorvoOptions
{
    QString bannerPath;
    QString smallBannerPath;
    QString server;
    qint32 programVersion = 1;
    bool noExit = false;
    bool noLogout = false;
    bool noLogo = false;
    bool noUpdate = false;
    bool noAuto = false;
    bool noDomain = false;
    bool noManual = false;
    bool noSave = false;
};

#endif // KORVOOPTIONS_H

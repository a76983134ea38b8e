#include "accountname.h"

#include <QString>

#include <climits>
#include <pwd.h>
#include <unistd.h>

std::u16string accountName()
{
    // A local account: the host name stands for the domain.
    char host[HOST_NAME_MAX + 1];
    if (gethostname(host, sizeof host) != 0)
        return {};
    // gethostname need not terminate a truncated name.
    host[HOST_NAME_MAX] = '\0';
    const passwd *user = getpwuid(geteuid());
    if (!user || !user->pw_name)
        return {};
    const QString name
            = QString::fromUtf8(host) + QLatin1Char('\\') + QString::fromUtf8(user->pw_name);
    return name.toStdU16String();
}

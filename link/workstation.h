#ifndef WORKSTATION_H
#define WORKSTATION_H

#include <QString>

#include <string>

// The dotted next hop of the workstation's default route, or empty text.
QString defaultGateway();

// The account that runs the program, "DOMAIN\user", ready for the "authByDomain" message (see
// prepareAccountName), or empty text.
QString domainUserName();

// An account name escaped as a message value and carried as its UTF-8 bytes, one character
// per byte. A name of 256 or more characters gives empty text: the system's name buffer holds no
// more, so no platform yields a longer one.
QString prepareAccountName(const std::u16string &name);

#endif // WORKSTATION_H

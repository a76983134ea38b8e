#ifndef ACCOUNTNAME_H
#define ACCOUNTNAME_H

// Plain C++: implemented per platform.

#include <string>

// The account that runs the program as "DOMAIN\user" (for a local account, the computer's name
// stands for the domain), or empty text when the platform cannot tell.
std::u16string accountName();

#endif // ACCOUNTNAME_H

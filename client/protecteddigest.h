#ifndef PROTECTEDDIGEST_H
#define PROTECTEDDIGEST_H

#include <QString>

// The remembered password digest as the settings hold it: sealed for the current user and
// written as base64 text, so the digest never reaches the settings in clear.

// Empty text stays empty. When the digest cannot be sealed the result is empty too: the
// digest is then not remembered rather than stored in clear.
QString protectDigest(const QString &digest);

// Empty text reads as empty. Exactly 32 hexadecimal digits are a digest kept in clear by
// an older client and read as they stand. Anything else is unsealed; a value that does not
// decode or unseal reads as empty.
QString readProtectedDigest(const QString &stored);

#endif // PROTECTEDDIGEST_H

#ifndef SEALING_H
#define SEALING_H

#include <optional>
#include <string>

// Seals a small secret so that only the user running the program can read it back. The
// sealed bytes are binary; callers that store them as text encode them themselves.
//
// Windows: the platform's data protection in the current user's scope, never showing a prompt.
//
// Linux: a secret box (libsodium) under a per-user random key of 32 bytes, kept in
// "<data location>/Omnar/Velmar/sealing.key", where the data location is $XDG_DATA_HOME
// (by default ~/.local/share). The folder is kept at mode 0700 and the key is created with
// mode 0600 and put in place only once complete, so it never exists with wider permissions
// or half written. The sealed form is the nonce followed by the box.
// A key is used only when it is a regular file of the user's own, readable by no one else,
// of exactly 32 bytes. Unsealing without such a key fails. Sealing without one replaces it by
// a fresh key: a damaged or exposed key then no longer blocks remembering a value, and what was
// sealed under it reads as nothing, as it would have anyway.

// The sealed form of plain, or nothing when sealing is not possible.
std::optional<std::string> sealForUser(const std::string &plain);

// The plain value, or nothing when sealed was not sealed for this user or was changed since.
std::optional<std::string> unsealForUser(const std::string &sealed);

#endif // SEALING_H

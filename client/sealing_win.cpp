/*
 * Seals and unseals bytes for the signed-in Windows user through DPAPI. Each call wraps its input
 * as a blob, lets the system allocate the output, copies that into a string and frees it with
 * LocalFree. Unsealed output is zeroed before it is freed because it is the plain text.
 */
#include "sealing.h"

#include <windows.h>

#include <wincrypt.h>

namespace {

DATA_BLOB blobOf(const std::string &bytes)
{
    // The input blob is only read.
    return {static_cast<DWORD>(bytes.size()),
            reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data()))};
}

std::string takeBlob(DATA_BLOB &blob, bool secret)
{
    std::string bytes(reinterpret_cast<const char *>(blob.pbData), blob.cbData);
    if (secret)
        SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}

} // namespace

std::optional<std::string> sealForUser(const std::string &plain)
{
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB out {};
    // Any failure, including one that would need a prompt, gives nothing.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return takeBlob(out, false);
}

std::optional<std::string> unsealForUser(const std::string &sealed)
{
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB out {};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return std::nullopt;
    return takeBlob(out, true);
}

#include "accountname.h"

#define SECURITY_WIN32
#include <windows.h>

#include <security.h>

#include <cwchar>

namespace {

using GetUserNameExWFn
        = BOOLEAN(SEC_ENTRY *)(EXTENDED_NAME_FORMAT format, LPWSTR name, PULONG size);

// With its terminator; a longer name makes the call fail.
constexpr ULONG nameBufferSize = 256;

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

} // namespace

std::u16string accountName()
{
    // Loaded at run time, so a system without it still starts and simply has no domain name.
    HMODULE secur32 = LoadLibraryW(L"secur32.dll");
    if (!secur32)
        return {};
    const auto getUserNameEx = reinterpret_cast<GetUserNameExWFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(secur32, "GetUserNameExW")));
    wchar_t name[nameBufferSize];
    ULONG size = nameBufferSize;
    if (!getUserNameEx || !getUserNameEx(NameSamCompatible, name, &size)) {
        FreeLibrary(secur32);
        return {};
    }
    // Left loaded after success: the next domain sign-in finds it mapped already.
    return std::u16string(reinterpret_cast<const char16_t *>(name), wcsnlen(name, nameBufferSize));
}

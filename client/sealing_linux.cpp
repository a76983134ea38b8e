#include "sealing.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

std::string keyFolderPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return QFile::encodeName(data + QStringLiteral("/Omnar/Velmar")).toStdString();
}

std::string keyPath(const std::string &folder)
{
    return folder + "/sealing.key";
}

// Creates the key folder when missing and keeps it open to its owner alone, before any key
// goes in.
bool makePrivateFolder(const std::string &folder)
{
    if (!QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(folder))))
        return false;
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    return (st.st_mode & 0777) == 0700 || chmod(folder.c_str(), 0700) == 0;
}

bool isUsableKeyFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0
            && st.st_size == static_cast<off_t>(Key().size());
}

// Repeats a read or a write until all of it is done; an interrupted call is not a failure.
template<typename Transfer, typename Byte>
bool transferAll(Transfer transfer, int fd, Byte *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = transfer(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, unsigned char *data, size_t size)
{
    return transferAll(::read, fd, data, size);
}

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    return transferAll(::write, fd, data, size);
}

std::optional<Key> readKey(const std::string &path)
{
    // Without O_NONBLOCK a FIFO put at the key's path would block the open until a writer came.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    Key key;
    struct stat st;
    const bool ok
            = fstat(fd, &st) == 0 && isUsableKeyFile(st) && readAll(fd, key.data(), key.size());
    close(fd);
    if (!ok)
        return std::nullopt;
    return key;
}

// Writes a fresh key under a temporary name and links it into place, so the key file never
// exists incomplete or with wider permissions, and a key another instance put there first wins.
std::optional<Key> createKey(const std::string &folder)
{
    std::string temporary = folder + "/sealing.key.XXXXXX";
    const int fd = mkstemp(temporary.data()); // mode 0600
    if (fd < 0)
        return std::nullopt;
    Key key;
    randombytes_buf(key.data(), key.size());
    bool written = writeAll(fd, key.data(), key.size()) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    const int linked = written ? link(temporary.c_str(), keyPath(folder).c_str()) : -1;
    const int linkError = errno;
    unlink(temporary.c_str());
    if (linked == 0)
        return key;
    if (written && linkError == EEXIST)
        return readKey(keyPath(folder));
    return std::nullopt;
}

std::optional<Key> keyForSealing()
{
    const std::string folder = keyFolderPath();
    if (folder.empty() || !makePrivateFolder(folder))
        return std::nullopt;
    const std::string path = keyPath(folder);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (isUsableKeyFile(st))
            return readKey(path);
        // Damaged or readable by others: it can no longer keep anything private.
        if (unlink(path.c_str()) != 0)
            return std::nullopt;
    } else if (errno != ENOENT) {
        return std::nullopt;
    }
    return createKey(folder);
}

} // namespace

std::optional<std::string> sealForUser(const std::string &plain)
{
    if (sodium_init() < 0)
        return std::nullopt;
    const std::optional<Key> key = keyForSealing();
    if (!key)
        return std::nullopt;
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                       '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.data()), plain.size(),
                          nonce, key->data());
    return sealed;
}

std::optional<std::string> unsealForUser(const std::string &sealed)
{
    if (sodium_init() < 0)
        return std::nullopt;
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const std::string folder = keyFolderPath();
    if (folder.empty())
        return std::nullopt;
    const std::optional<Key> key = readKey(keyPath(folder));
    if (!key)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.data());
    const unsigned char *box = nonce + crypto_secretbox_NONCEBYTES;
    const size_t boxSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    std::string plain(boxSize - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), box, boxSize,
                                   nonce, key->data())
        != 0)
        return std::nullopt;
    return plain;
}

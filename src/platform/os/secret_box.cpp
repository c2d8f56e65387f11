/*
 * Seals passwords into text that fits a fixed-width field, and opens that text again, using a key
 * kept in a file that is read or, on first use, made and published. Sealing derives two subkeys
 * from the key: one keys a hash over the prefix and the password, whose first IvBytes bytes become
 * the iv, and the other keys a ChaCha20 stream under that iv. The stored text is the prefix and
 * then unpadded base64 of the iv and the stream output. Because the iv comes from the password,
 * the same password under the same key always gives the same text. Opening runs the stream again
 * and compares a fresh iv with the stored one, while text with the earlier prefix opens as
 * ChaCha20-Poly1305.
 */
#include "platform/os/secret_box.h"

#include "platform/os/app_paths.h"
#include "platform/os/found_file.h"
#include "platform/os/os_error.h"
#include "platform/os/published_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace costrel::os {

namespace {

// The nonce and tag sizes serve only the earlier form.
constexpr int NonceBytes = crypto_aead_chacha20poly1305_NPUBBYTES;
constexpr int TagBytes = crypto_aead_chacha20poly1305_ABYTES;
constexpr int KeyBytes = crypto_aead_chacha20poly1305_KEYBYTES;
static_assert(KeyBytes == crypto_kdf_KEYBYTES && KeyBytes == crypto_stream_chacha20_KEYBYTES);
constexpr int IvBytes = crypto_stream_chacha20_NONCEBYTES;
// Hashed into every synthetic iv, so the iv depends on the prefix as well as on the password.
const QByteArray prefixBytes(SecretBox::Prefix);
const QByteArray earlierPrefix(SecretBox::EarlierPrefix);

// The key, wiped when it goes out of scope.
struct Key {
    std::array<unsigned char, KeyBytes> bytes{};
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

void initSodium()
{
    if (sodium_init() < 0)
        throw OsError(OsError::Code::CryptoFailed, QStringLiteral("The encryption library cannot start"));
}

// Reads the key; false when the file does not exist. A file of the wrong size throws: replacing it would
// lose every password sealed with it.
bool readKey(const QString& path, Key& key)
{
    QFile file(path);
    if (!file.exists())
        return false;
    QString reason;
    if (!OpenFoundFile(file, QIODevice::ReadOnly, &reason))
        throw OsError(OsError::Code::ReadFailed, QStringLiteral("Cannot read %1").arg(reason));
    // One byte more than a key is asked for, so a longer file fails the size check instead of
    // passing on its first KeyBytes bytes.
    const QByteArray bytes = file.read(KeyBytes + 1);
    if (bytes.size() != KeyBytes)
        throw OsError(OsError::Code::KeyFileDamaged, QStringLiteral("The key file %1 is damaged").arg(path));
    std::copy(bytes.begin(), bytes.end(), key.bytes.begin());
    // Someone widened the file's permissions: only its owner should read it.
    struct stat info {};
    // A failure to narrow the permissions is ignored: the key has already been read.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & 077) != 0)
        ::chmod(QFile::encodeName(path).constData(), 0600);
    return true;
}

// Makes a new key file. It is written in full under another name and linked into place, so a second
// process making one at the same moment cannot leave a half-written key, and the first one made wins.
void makeKey(const QString& path, Key& key)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw OsError(OsError::Code::WriteFailed, QStringLiteral("Cannot create the folder %1").arg(folder));
    crypto_aead_chacha20poly1305_keygen(key.bytes.data());
    // Leftover new files of killed writers go before a fresh one is made.
    PublishedFile::RemoveAbandoned(path);
    PublishedFile file(path);
    // The fchmod gives exactly 0600, since the mode passed to create is reduced by the process's
    // umask.
    const bool written =
        file.create(0600) && ::fchmod(file.fd(), 0600) == 0 && file.write(key.bytes.data(), key.bytes.size());
    if (written && file.publish(PublishedFile::Mode::KeepExisting))
        return;
    // With KeepExisting, EEXIST means another process linked its key first: that key is read over
    // the generated one, so both processes seal with the same key.
    if (written && errno == EEXIST && readKey(path, key))
        return;
    throw OsError(OsError::Code::WriteFailed, QStringLiteral("Cannot write the key file %1").arg(path));
}

// One of the two keys the synthetic-IV form derives from the installation's key.
Key subkey(const Key& key, std::uint64_t id)
{
    Key derived;
    // The id picks the subkey: 1 keys the iv's hash, 2 keys the stream.
    crypto_kdf_derive_from_key(derived.bytes.data(), derived.bytes.size(), id, "CWSECRET", key.bytes.data());
    return derived;
}

void syntheticIv(const Key& key, const QByteArray& plain, unsigned char* iv)
{
    const Key macKey = subkey(key, 1);
    std::array<unsigned char, crypto_generichash_BYTES_MIN> mac{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, macKey.bytes.data(), macKey.bytes.size(), mac.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(prefixBytes.constData()),
                              prefixBytes.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(plain.constData()),
                              plain.size());
    crypto_generichash_final(&state, mac.data(), mac.size());
    std::copy_n(mac.begin(), IvBytes, iv);
    sodium_memzero(mac.data(), mac.size());
}

// ChaCha20 with the iv as nonce; the same call seals and opens.
void ivStream(const Key& key, const unsigned char* iv, const QByteArray& in, unsigned char* out)
{
    const Key streamKey = subkey(key, 2);
    crypto_stream_chacha20_xor(out, reinterpret_cast<const unsigned char*>(in.constData()), in.size(), iv,
                               streamKey.bytes.data());
}

} // namespace

SecretBox::SecretBox() : SecretBox(AppPaths::secretKeyFile()) {}

SecretBox::SecretBox(const QString& keyFile) : keyFile_(keyFile) {}

int SecretBox::storedLength(int passwordBytes)
{
    const int sealed = IvBytes + passwordBytes;
    // Unpadded base64 of n bytes takes (4n+2)/3 characters. For a 10-byte password, sealed is 8 +
    // 10 = 18, giving (72+2)/3 = 24 characters after the prefix.
    return int(prefixBytes.size()) + (4 * sealed + 2) / 3;
}

int SecretBox::longestPassword(int fieldWidth)
{
    // Starting at -1 makes the result -1 when even an empty password does not fit the field.
    int bytes = -1;
    while (storedLength(bytes + 1) <= fieldWidth)
        ++bytes;
    return bytes;
}

bool SecretBox::isProtected(const QString& stored)
{
    const QString text = stored.trimmed();
    return text.startsWith(QLatin1String(Prefix)) || text.startsWith(QLatin1String(EarlierPrefix));
}

QString SecretBox::protect(const QString& password, int fieldWidth) const
{
    // An empty password is stored as empty text, which reveal hands back unchanged because it has
    // no prefix.
    if (password.isEmpty())
        return {};
    const QByteArray plain = password.toUtf8();
    if (storedLength(int(plain.size())) > fieldWidth)
        throw OsError(OsError::Code::SecretTooLong,
                      QStringLiteral("The password is too long to be stored: at most %1 characters fit")
                          .arg(longestPassword(fieldWidth)));
    // The key is read or made only after the length check, so a password that is too long throws
    // without touching the key file.
    initSodium();
    Key key;
    if (!readKey(keyFile_, key))
        makeKey(keyFile_, key);
    QByteArray sealed(IvBytes + plain.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    syntheticIv(key, plain, out);
    ivStream(key, out, plain, out + IvBytes);
    return QString::fromLatin1(prefixBytes + sealed.toBase64(QByteArray::OmitTrailingEquals));
}

SecretBox::Revealed SecretBox::reveal(const QString& stored) const
{
    if (!isProtected(stored))
        return Revealed{stored, false};
    const Revealed failure{QString(), true};
    const bool earlier = stored.trimmed().startsWith(QLatin1String(EarlierPrefix));
    const QByteArray text = stored.trimmed().toLatin1().mid(prefixBytes.size());
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // The earlier form needs at least a nonce and a tag. The current form needs at least an iv,
    // and an iv alone opens to an empty password when the check matches.
    if (!decoded || decoded.decoded.size() < (earlier ? NonceBytes + TagBytes : IvBytes))
        return failure;
    try {
        initSodium();
        Key key;
        if (!readKey(keyFile_, key))
            return failure;
        const QByteArray& sealed = decoded.decoded;
        const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
        if (earlier) {
            QByteArray plain(sealed.size() - NonceBytes - TagBytes, Qt::Uninitialized);
            unsigned long long plainLength = 0;
            // In the earlier form the nonce comes first and the ciphertext with its tag follows,
            // with the earlier prefix as additional data.
            if (crypto_aead_chacha20poly1305_decrypt(
                    reinterpret_cast<unsigned char*>(plain.data()), &plainLength, nullptr, in + NonceBytes,
                    sealed.size() - NonceBytes,
                    reinterpret_cast<const unsigned char*>(earlierPrefix.constData()), earlierPrefix.size(),
                    in, key.bytes.data()) != 0)
                return failure;
            plain.truncate(qsizetype(plainLength));
            return Revealed{QString::fromUtf8(plain), false};
        }
        QByteArray plain(sealed.size() - IvBytes, Qt::Uninitialized);
        ivStream(key, in, sealed.mid(IvBytes), reinterpret_cast<unsigned char*>(plain.data()));
        std::array<unsigned char, IvBytes> check{};
        syntheticIv(key, plain, check.data());
        // A wrong key or altered text gives a different iv. sodium_memcmp compares in time that
        // does not depend on where the bytes differ.
        if (sodium_memcmp(check.data(), in, IvBytes) != 0)
            return failure;
        return Revealed{QString::fromUtf8(plain), false};
    } catch (const OsError&) {
        return failure;
    }
}

} // namespace costrel::os

#pragma once

#include <QString>

namespace costrel::os {

// Passwords kept in the option tables are stored protected rather than as typed.
//
// Key: 32 random bytes per installation in AppPaths::secretKeyFile() (under the config folder, never
// in a database folder, so a copied or backed-up database carries no key), mode 0600, made on the
// first protect().
//
// Stored form: "$cw1$" followed by base64 without '=' padding of
//   nonce (8 random bytes) + ciphertext (as long as the password's UTF-8 bytes) + tag (16 bytes),
// sealed with ChaCha20-Poly1305 (libsodium), the prefix bound in as associated data. The nonce is the
// 8-byte one because the stored text must fit the option tables' fields and a 24-byte nonce alone
// would fill the SMTP password's; one installation's key seals only the few passwords a user ever
// saves, for which 64 random bits make a repeated nonce vanishingly unlikely.
//
// A password of n UTF-8 bytes is stored in 5 + ceil(4 * (24 + n) / 3) characters, so:
//   EMAILPW  of eparams.dbf, character 60:   at most 17 bytes (17 ASCII characters)
//   PASSWORD of params.dbf,  character 100:  at most 47 bytes (47 ASCII characters)
// A longer password is refused (OsError SecretTooLong) rather than cut short.
//
// A stored text without the prefix was stored as typed by an older installation and reads as itself.
// A protected text that does not open (another installation's key, a missing key file, a changed
// character) reads as an empty password with `failed` set; it never throws.
class SecretBox {
public:
    static constexpr int SmtpPasswordWidth = 60;  // EMAILPW
    static constexpr int SyncPasswordWidth = 100; // PASSWORD
    static constexpr const char* Prefix = "$cw1$";

    // The installation's key file (AppPaths::secretKeyFile()) unless another is given.
    SecretBox();
    explicit SecretBox(const QString& keyFile);

    static int storedLength(int passwordBytes);
    // The longest password, in UTF-8 bytes, whose stored form fits a field of `fieldWidth` characters.
    static int longestPassword(int fieldWidth);
    static bool isProtected(const QString& stored);

    // The stored form of `password`; an empty password is stored as the empty text. Throws OsError
    // when the stored form would not fit `fieldWidth` or the key file cannot be made or read.
    QString protect(const QString& password, int fieldWidth) const;

    struct Revealed {
        QString password;
        bool failed = false;
    };
    // The password from its stored form (trailing blanks of a padded field ignored).
    Revealed reveal(const QString& stored) const;

    QString keyFile() const { return keyFile_; }

private:
    QString keyFile_;
};

} // namespace costrel::os

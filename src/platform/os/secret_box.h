#pragma once

#include <QString>

namespace costrel::os {

// Passwords kept in the option tables are stored protected rather than as typed.
//
// Key: 32 random bytes per installation in AppPaths::secretKeyFile() (under the config folder, never
// in a database folder, so a copied or backed-up database carries no key), mode 0600, made on the
// first protect().
//
// Stored form: "$cw2$" followed by base64 without '=' padding of
//   iv (8 bytes) + ciphertext (as long as the password's UTF-8 bytes),
// where iv = keyed BLAKE2b of the prefix and the password, truncated to 8 bytes, and the ciphertext is
// the password under ChaCha20 with iv as its nonce (a synthetic-IV scheme; both keys are derived from
// the installation's key). The iv doubles as the check that the text opens: a changed character or
// another installation's key fails it. There is no separate random nonce because the SMTP password's
// field is 60 characters and must take a real password of 32 bytes; the price is that the same
// password seals to the same text, which shows only that two stored passwords are equal.
//
// A password of n UTF-8 bytes is stored in 5 + ceil(4 * (8 + n) / 3) characters, so:
//   EMAILPW  of eparams.dbf, character 60:   at most 33 bytes
//   PASSWORD of params.dbf,  character 100:  at most 63 bytes
// A longer password is refused (OsError SecretTooLong) rather than cut short.
//
// Texts of the earlier form "$cw1$" (nonce 8 + ciphertext + Poly1305 tag 16, sealed with
// ChaCha20-Poly1305 under the key itself) still read. A stored text without either prefix was stored
// as typed by an older installation and reads as itself. A protected text that does not open (another
// installation's key, a missing key file, a changed character) reads as an empty password with
// `failed` set; it never throws.
class SecretBox {
public:
    static constexpr int SmtpPasswordWidth = 60;  // EMAILPW
    static constexpr int SyncPasswordWidth = 100; // PASSWORD
    static constexpr const char* Prefix = "$cw2$";
    static constexpr const char* EarlierPrefix = "$cw1$";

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

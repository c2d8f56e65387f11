/*
 * Checks that SecretBox turns a password into a stored text of bounded width and back again. It
 * seals with a 32-byte key file that it creates, readable by its owner alone, on first protect.
 * Values without a recognised prefix read back as typed. Texts that carry a prefix but do not open
 * give an empty password with failed set, and a damaged key file is refused and left as it is. The
 * widths passed to protect bound the stored text, so longestPassword gives the largest password in
 * UTF-8 bytes that still fits.
 */
#include "platform/os/app_paths.h"
#include "platform/os/os_error.h"
#include "platform/os/secret_box.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

using costrel::os::OsError;
using costrel::os::SecretBox;

namespace {

TEST(SecretBox, AProtectedPasswordReadsBackAndIsNotInTheStoredText)
{
    costrel::test::ScopedHome home;
    SecretBox box;
    // ScopedHome gives this box its own home, so the key file lands under that home's config
    // folder.
    const QString stored = box.protect("hunter2", SecretBox::SmtpPasswordWidth);
    EXPECT_TRUE(stored.startsWith("$cw2$"));
    EXPECT_FALSE(stored.contains("hunter2"));
    EXPECT_FALSE(stored.contains(QString("hunter2").toUtf8().toBase64()));
    const SecretBox::Revealed revealed = box.reveal(stored);
    EXPECT_FALSE(revealed.failed);
    EXPECT_EQ(revealed.password, "hunter2");

    // The synthetic iv makes the stored text depend on the password alone: sealed twice, the same
    // password gives the same text, another password another one.
    EXPECT_EQ(box.protect("hunter2", SecretBox::SmtpPasswordWidth), stored);
    // Equal passwords give equal texts, so any change in the password must change the text.
    EXPECT_NE(box.protect("hunter3", SecretBox::SmtpPasswordWidth), stored);
    // A field padded with blanks still opens.
    EXPECT_EQ(box.reveal(stored.leftJustified(60)).password, "hunter2");
}

TEST(SecretBox, TheKeyFileIsTheOwnersAloneAndUnderTheConfigFolder)
{
    costrel::test::ScopedHome home;
    SecretBox box;
    box.protect("x", SecretBox::SyncPasswordWidth);
    EXPECT_EQ(box.keyFile(), home.path() + "/config/secret.key");
    // 0x0077 covers every group and other read, write and execute flag in QFile::Permissions, so
    // any bit shared beyond the owner fails this.
    EXPECT_EQ(QFile::permissions(box.keyFile()) & 0x0077, 0);
    EXPECT_EQ(QFileInfo(box.keyFile()).size(), 32);
}

TEST(SecretBox, TheLongestPasswordThatFitsEachField)
{
    // A real password of 32 bytes must fit the SMTP password's field.
    EXPECT_EQ(SecretBox::longestPassword(SecretBox::SmtpPasswordWidth), 33);
    // The SMTP field holds a password of at most 33 bytes.
    EXPECT_EQ(SecretBox::longestPassword(SecretBox::SyncPasswordWidth), 63);

    costrel::test::TempFolder folder;
    SecretBox box(folder.file("secret.key"));
    for (const int width : {SecretBox::SmtpPasswordWidth, SecretBox::SyncPasswordWidth}) {
        // Every such password is ASCII, so its letter count equals its byte count.
        const QString longest(SecretBox::longestPassword(width), u'p');
        const QString stored = box.protect(longest, width);
        EXPECT_LE(stored.size(), width);
        EXPECT_EQ(box.reveal(stored).password, longest);
        try {
            box.protect(longest + "p", width);
            FAIL() << "a password too long for its field was accepted";
        } catch (const OsError& error) {
            EXPECT_EQ(error.code(), OsError::Code::SecretTooLong);
        }
    }
    // Length counts in UTF-8 bytes: sixteen two-byte letters and one more byte fill thirty-three.
    EXPECT_EQ(box.reveal(box.protect(QString(16, u'ü') + "x", 60)).password, QString(16, u'ü') + "x");
    // Seventeen two-byte letters make 34 bytes, one over the 33 allowed, so this must throw.
    EXPECT_THROW(box.protect(QString(17, u'ü'), 60), OsError);
}

TEST(SecretBox, AValueStoredAsTypedReadsAsItself)
{
    costrel::test::TempFolder folder;
    SecretBox box(folder.file("secret.key"));
    // Each value lacks the exact prefix of a protected text, so it is expected back unchanged,
    // padding included.
    for (const QString typed : {"secret", "  padded  ", "$cw0$old", "", "$cw1"}) {
        const SecretBox::Revealed revealed = box.reveal(typed);
        EXPECT_FALSE(revealed.failed) << typed.toStdString();
        EXPECT_EQ(revealed.password, typed);
    }
    // Reading makes no key.
    EXPECT_FALSE(QFile::exists(box.keyFile()));
    // The key-file check comes before this call, so only reveal is judged by it; an empty password
    // stays empty.
    EXPECT_EQ(box.protect("", 60), QString());
}

TEST(SecretBox, ATextThatDoesNotOpenGivesAnEmptyPasswordAndAFailure)
{
    costrel::test::TempFolder folder;
    SecretBox box(folder.file("secret.key"));
    const QString stored = box.protect("correct horse", SecretBox::SyncPasswordWidth);

    QString flipped = stored;
    // Index 10 lies past the five-character prefix, and the swap always changes that character.
    flipped[10] = flipped[10] == u'A' ? u'B' : u'A';
    const QStringList damaged = {
        flipped, stored.left(stored.size() - 1), stored.left(20),
        "$cw1$", "$cw1$!!!not base64!!!",        stored + "AAAA",
    };
    for (const QString& text : damaged) {
        const SecretBox::Revealed revealed = box.reveal(text);
        EXPECT_TRUE(revealed.failed) << text.toStdString();
        EXPECT_TRUE(revealed.password.isEmpty());
    }

    // Another installation's key, or none at all.
    costrel::test::TempFolder other;
    // With no key at all, and then with a freshly made key from another box, the text must still
    // fail to open.
    EXPECT_TRUE(SecretBox(other.file("secret.key")).reveal(stored).failed);
    SecretBox(other.file("secret.key")).protect("x", 60);
    EXPECT_TRUE(SecretBox(other.file("secret.key")).reveal(stored).failed);
    EXPECT_EQ(box.reveal(stored).password, "correct horse");
}

TEST(SecretBox, ADamagedKeyFileIsNeitherUsedNorReplaced)
{
    costrel::test::TempFolder folder;
    const QString keyFile = folder.write("secret.key", "too short");
    SecretBox box(keyFile);
    try {
        box.protect("x", 60);
        FAIL() << "expected OsError";
    } catch (const OsError& error) {
        EXPECT_EQ(error.code(), OsError::Code::KeyFileDamaged);
    }
    // The earlier prefix must not open under a damaged key either.
    EXPECT_TRUE(box.reveal("$cw1$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA").failed);
    QFile file(keyFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file keeps its bytes, so protect did not replace it.
    EXPECT_EQ(file.readAll(), "too short");
}

TEST(SecretBox, PasswordsOfEveryLengthThatFitsRoundTripThroughThe60CharacterField)
{
    costrel::test::TempFolder folder;
    SecretBox box(folder.file("secret.key"));
    const QString cases[] = {
        "",
        "x",
        QString(32, u'k'),
        "Pässwörd mit Ümlaut",
        "密码密码密码密码密码",
        "tab\tand space ",
        "$cw2$looks protected",
    };
    for (const QString& password : cases) {
        const QString stored = box.protect(password, SecretBox::SmtpPasswordWidth);
        EXPECT_LE(stored.size(), SecretBox::SmtpPasswordWidth) << password.toStdString();
        // (A one-letter password may turn up in any base64 text by chance.)
        if (password.size() > 3) {
            EXPECT_FALSE(stored.contains(password)) << password.toStdString();
        }
        // The field comes back padded with blanks; an empty one the reader trims itself.
        const SecretBox::Revealed revealed =
            box.reveal(password.isEmpty() ? stored : stored.leftJustified(SecretBox::SmtpPasswordWidth));
        EXPECT_FALSE(revealed.failed) << password.toStdString();
        EXPECT_EQ(revealed.password, password);
    }
}

// The key is built byte by byte and written before the box is made, so the box reads this file and
// does not create its own.
TEST(SecretBox, TextsOfTheEarlierProtectedFormStillRead)
{
    // Sealed by the earlier form with this key.
    costrel::test::TempFolder folder;
    QByteArray key;
    for (int i = 0; i < 32; ++i)
        key += char(i * 9 + 1);
    SecretBox box(folder.write("secret.key", key));
    EXPECT_EQ(box.reveal("$cw1$YvcJ6zb/Q2j+srhVmQQZfCpnpoUulOoOO8lKOwmSlw").password, "hunter2");
    EXPECT_EQ(box.reveal("$cw1$Ri8XLxPNa6SbpgAT6uwiKZhUYF7Epu0o2ntu+ZsBV5fIDQ").password, "pässwörd");
    // The trailing blanks are padding from a fixed-width field, and the text must still open.
    EXPECT_EQ(box.reveal("$cw1$GxgRRvkxVQ7i2P+zcaMl8mYj02p68P/qSP1dhuTXUEH5fv8D43jMTw0  ").password,
              QString(17, u'x'));
    // The same text as at 702 with its last character changed must fail, not give some other
    // password.
    EXPECT_TRUE(box.reveal("$cw1$YvcJ6zb/Q2j+srhVmQQZfCpnpoUulOoOO8lKOwmSlA").failed);
}

} // namespace

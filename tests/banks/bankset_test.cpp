// The bank set's manifest as a contract: what the office signs reads back whole, and each kind of
// line that is not of the format is refused at its line. The secret key file opens only with its
// passphrase.
#include "banks/bankset.h"

#include <gtest/gtest.h>

using namespace kevo;

namespace {

// Builds an unsigned manifest with made-up hashes of 32 bytes, the length of a SHA-256. Each byte
// is the length of the path, so kz/konst.tst, 12 characters long, gets 32 bytes of value 12.
BankSetManifest sample()
{
    BankSetManifest m;
    m.version = 12;
    m.date = QDate(2027, 1, 1);
    m.unit = QStringLiteral("ДВД Алматинской области");
    for (const QString& path : bankSetPaths())
        m.banks << BankSetEntry{path, QByteArray(32, char(path.size()))};
    return m;
}

TEST(BankSetManifest, WhatIsSignedReadsBackWhole)
{
    const KeyPair office = makeKeyPair();
    BankSetManifest signedSet = sample();
    const QByteArray text = signBankSet(signedSet, office);
    int line = -1;
    const std::optional<BankSetManifest> read = readBankSetManifest(text, &line);
    ASSERT_TRUE(read) << "refused at line " << line;
    EXPECT_EQ(read->version, 12);
    EXPECT_EQ(read->date, QDate(2027, 1, 1));
    EXPECT_EQ(read->unit, signedSet.unit);
    EXPECT_EQ(read->publicKey, office.publicKey);
    EXPECT_EQ(read->banks.size(), 12);
    EXPECT_EQ(read->banks[3].path, signedSet.banks[3].path);
    EXPECT_EQ(read->banks[3].sha256, signedSet.banks[3].sha256);
    EXPECT_TRUE(bankSetSignatureValid(*read));

    // Any byte of the signed part changed: still a manifest, no longer the office's.
    QByteArray edited = text;
    // Offset 20 from the start of the bank line falls in the hash: after a 12-character path the
    // hash begins at offset 19. Choosing between a and b guarantees a real change and keeps a
    // lower-case hex digit, so the text still parses and the signature check is what must fail.
    edited[edited.indexOf("bank: ") + 20] = edited[edited.indexOf("bank: ") + 20] == 'a' ? 'b' : 'a';
    const std::optional<BankSetManifest> changed = readBankSetManifest(edited);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(bankSetSignatureValid(*changed));
}

TEST(BankSetManifest, RefusesEachFaultAtItsLine)
{
    BankSetManifest m = sample();
    const QByteArray good = signBankSet(m, makeKeyPair());
    const QList<QByteArray> lines = good.split('\n'); // the last one empty
    const auto with = [&](int index, const QByteArray& replacement) {
        QList<QByteArray> l = lines;
        l[index] = replacement;
        return l.join('\n');
    };
    // A well-formed hash, so that the cases using it fail for their path and not for their hash.
    const QByteArray hash(64, 'a');
    const struct
    {
        const char* name;
        QByteArray text;
        int line;
    } cases[] = {
        {"another format", with(0, "KEVO bank set 2"), 1},
        {"leading zero", with(1, "version: 012"), 2},
        {"negative version", with(1, "version: -3"), 2},
        {"no version", with(1, "version: "), 2},
        {"no such day", with(2, "date: 2027-02-30"), 3},
        {"unit not UTF-8", with(3, "unit: \xff\xfe"), 4},
        {"short key", with(4, "key: abcd"), 5},
        {"bank outside the folders", with(5, "bank: ../konst.tst " + hash), 6},
        {"no bank of a subject", with(5, "bank: kz/other.tst " + hash), 6},
        {"bank named twice", with(6, lines[5]), 7},
        {"hash in capitals", with(5, "bank: kz/konst.tst " + QByteArray(64, 'A')), 6},
        {"unknown line", with(5, "comment: none"), 6},
        {"no signature", with(17, ""), 18},
        {"text after the signature", good + "more\n", 18},
        {"empty", QByteArray(), 0},
        {"too large", QByteArray(bankSetMaximumSize + 1, '\n'), 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a reader that never sets the line cannot pass, not even in the
        // cases that expect 0.
        int line = -1;
        EXPECT_FALSE(readBankSetManifest(c.text, &line)) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
    }
}

// The wrong passphrase differs from the right one in the case of its last letter, and must be told
// apart from a damaged file.
TEST(BankSetKey, OpensOnlyWithItsPassphrase)
{
    KeyPair office = makeKeyPair();
    const QByteArray sealed = sealSecretKey(office, "a passphrase of the office");
    EXPECT_FALSE(sealed.contains(office.secretKey.toHex())) << "the secret key is in the clear";
    EXPECT_EQ(openSecretKey(sealed, "a passphrase of the officE").outcome,
              OpenedKey::Outcome::WrongPassphrase);
    const OpenedKey opened = openSecretKey(sealed, "a passphrase of the office");
    ASSERT_EQ(opened.outcome, OpenedKey::Outcome::Opened);
    EXPECT_EQ(opened.pair.secretKey, office.secretKey);
    QByteArray greedy = sealed;
    // Puts a 9 in front of the stored memory limit, so 100 would become 9100. The passphrase is
    // the right one here, so the refusal has to come from the limit itself.
    greedy.replace("memlimit: ", "memlimit: 9");
    EXPECT_EQ(openSecretKey(greedy, "a passphrase of the office").outcome, OpenedKey::Outcome::NotAKeyFile)
        << "a file may not ask for any memory it likes";
}

} // namespace

/*
 * Spoils a fixture bank set in one way per case and checks that publishBankSet refuses it with the
 * matching message. Each case has a temporary folder of its own, filled with good banks before its
 * spoil function runs.
 */
#include "banks/bankpublish.h"

#include "localisation/languagefile.h"
#include "officefixture.h"

#include <functional>

using namespace kevo;
using namespace kevo::testing;

namespace {

// What keeps a set from being signed: each case leaves no manifest and says why.
TEST(BankPublish, NothingIsSignedWhenABankOrTheKeyIsWrong)
{
    const LanguageFile texts{QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")};
    const struct
    {
        const char* name;
        std::function<void(const QString& subdivision, const QString& key)> spoil;
        const char* says;
    } cases[] = {
        {"a bank beside the twelve",
         [](const QString& s, const QString&) { writeBytes(s + QStringLiteral("/ru/extra.tst"), "x"); },
         "лишний банк"},
        {"a bank missing",
         [](const QString& s, const QString&) { QFile::remove(s + QStringLiteral("/kz/logic.tst")); },
         "нет банка"},
        {"a file that is no key", [](const QString&, const QString& k) { writeBytes(k, "not a key"); },
         "не файл ключа"},
        {"no key file", [](const QString&, const QString&) {}, "не читается"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeFixtureBanks(dir.path());
        const QString subdivision = dir.path() + QStringLiteral("/subdivision");
        // The path is only named here. The two bank cases therefore have no key file either, yet
        // expect the message about the banks, so the banks must be judged before the key is read.
        const QString key = dir.path() + QStringLiteral("/office.key");
        c.spoil(subdivision, key);
        // publishBankSet changes this array in place, so it cannot be const, and it is made anew
        // for each case. The last check compares it with the original text to see that a refusal
        // wipes it too.
        QByteArray passphrase = "любая парольная фраза";
        const PublishedSet published =
            publishBankSet(subdivision, key, passphrase, QStringLiteral("ДП"), &texts, QStringLiteral("ru"));
        EXPECT_FALSE(published.signedSet);
        EXPECT_TRUE(published.message.contains(QString::fromUtf8(c.says))) << published.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(subdivision + QStringLiteral("/bankset.txt")));
        EXPECT_NE(passphrase, "любая парольная фраза"); // wiped
    }
}

} // namespace

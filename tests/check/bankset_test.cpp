// The office's signed bank set on a workstation: a table of tampered installations against the
// check's verdict, once with the signed set required by the site file and once without.
#include "banks/bankset.h"
#include "check/workstationcheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

// Copies recursively and creates the target folder even when the source is empty. QFile::copy does
// not overwrite, so the target should be a fresh folder.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

// A file that cannot be opened reads as empty, so callers cannot tell a missing file from an empty
// one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves this helper but not its caller: the test is marked as failed and still
// runs on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The sample installation with its banks signed by the office as set 5; the site file names the
// office's key.
struct SignedInstall
{
    // Deleted with everything in it when the struct goes out of scope, so each test tampers with
    // its own copy.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kevo-bankset-XXXXXX")};
    CheckSetup setup;
    KeyPair office = makeKeyPair();
    // A valid key pair that the site file does not name; it signs sets that are well formed but
    // not the office's.
    KeyPair stranger = makeKeyPair();

    explicit SignedInstall(bool required)
    {
        copyTree(QStringLiteral(KEVO_BIN_DIR "/lang"), path("lang"));
        copyTree(QStringLiteral(KEVO_BIN_DIR "/subdivision"), path("subdivision"));
        writeAll(path("kevo.ini"),
                 "[dir]\ndir=" + path("out").toUtf8() +
                     "\n[supervisor]\nhash=pbkdf2-sha256$100000$c2FsdA$aGFzaA\n[banks]\npublickey=" +
                     office.publicKey.toHex() + "\nrequired=" + (required ? "yes" : "no") + "\n");
        // Must follow the copying of the banks, because sign hashes the files it finds in the
        // folder.
        sign(5, office);
        setup.programFolder = dir.path() + QLatin1Char('/');
        setup.section = QStringLiteral("ru");
        // Stands in for the real printer query, so the verdict does not depend on the printers of
        // the machine running the tests.
        setup.printerReadiness = [] {
            PrintOutcome out;
            out.accepted = true;
            out.printer = QStringLiteral("office");
            return out;
        };
        setup.asRoot = false;
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString bank(const char* relative) const
    {
        return path(QStringLiteral("subdivision/") + QLatin1String(relative));
    }

    // Signs the banks as they lie now.
    void sign(qint64 version, const KeyPair& key)
    {
        // Covers the paths from bankSetPaths and nothing else, so an extra file in the folder
        // stays outside the manifest. A tampering that should be noticed has to come after this
        // call; signing again would accept the changed banks.
        BankSetManifest m;
        m.version = version;
        m.date = QDate(2027, 1, 1);
        m.unit = QStringLiteral("ДВД");
        for (const QString& p : bankSetPaths())
            m.banks << BankSetEntry{
                p, QCryptographicHash::hash(readAll(bank(p.toLatin1())), QCryptographicHash::Sha256)};
        writeAll(bank("bankset.txt"), signBankSet(m, key));
    }

    // Runs the whole workstation check on each call. That has a lasting effect: the check notes
    // the set version it has seen in the output folder, which later calls then compare with.
    CheckItem bankSetItem() const
    {
        const CheckReport report = checkWorkstation(setup);
        for (const CheckItem& item : report.items) {
            if (item.title == QStringLiteral("Набор банков"))
                return item;
        }
        ADD_FAILURE() << "no bank set item";
        return {};
    }
};

struct Tampering
{
    const char* name;
    std::function<void(SignedInstall&)> tamper;
    const char* found; // a piece of the reason (Russian wording)
};

// The second parameter says whether the site file requires the signed set, so each row of the
// table runs under both settings.
class TamperedInstallation : public ::testing::TestWithParam<std::tuple<Tampering, bool>>
{
};

// The reason must be the same under both settings; the setting decides whether the item fails or
// warns. The remedy has to name the file to put right, either the manifest or the site file.
TEST_P(TamperedInstallation, FailsWhenRequiredWarnsOtherwise)
{
    const auto& [c, required] = GetParam();
    SignedInstall install(required);
    ASSERT_TRUE(install.dir.isValid());
    c.tamper(install);
    const CheckReport report = checkWorkstation(install.setup);
    const CheckItem* item = nullptr;
    for (const CheckItem& i : report.items) {
        if (i.title == QStringLiteral("Набор банков"))
            item = &i;
    }
    // Stops the test here when the item is absent, since the lines below dereference the pointer.
    // It points into report.items, so the report has to stay alive as long as it is used.
    ASSERT_NE(item, nullptr) << report.text().toStdString();
    EXPECT_EQ(item->status, required ? CheckItem::Failed : CheckItem::Warning) << report.text().toStdString();
    EXPECT_TRUE(item->reason.contains(QString::fromUtf8(c.found))) << item->reason.toStdString();
    EXPECT_TRUE(item->remedy.contains(QStringLiteral("bankset.txt")) ||
                item->remedy.contains(QStringLiteral("kevo.ini")))
        << item->remedy.toStdString();
    if (required)
        EXPECT_FALSE(report.ready()) << "a test could start on banks that are not the office's";
}

const Tampering tamperings[] = {
    {"OneByteChanged",
     [](SignedInstall& i) {
         QByteArray bytes = readAll(i.bank("kz/konst.tst"));
         // Flips the lowest bit of the middle byte. The file keeps its length, so a comparison of
         // sizes would miss the change and the hash has to show it.
         bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
         writeAll(i.bank("kz/konst.tst"), bytes);
     },
     "kz/konst.tst изменён"},
    {"SwappedForTheOtherLanguage",
     [](SignedInstall& i) { writeAll(i.bank("kz/ovd.tst"), readAll(i.bank("ru/ovd.tst"))); },
     "kz/ovd.tst изменён"},
    {"BankAdded", [](SignedInstall& i) { writeAll(i.bank("ru/extra.tst"), readAll(i.bank("ru/ovd.tst"))); },
     "лишний банк "},
    {"BankRemoved", [](SignedInstall& i) { QFile::remove(i.bank("ru/logic.tst")); },
     "ru/logic.tst из набора"},
    {"ManifestEdited",
     [](SignedInstall& i) {
         // The edited text is still a well-formed manifest with a higher version, so the signature
         // is what gives it away.
         writeAll(i.bank("bankset.txt"), readAll(i.bank("bankset.txt")).replace("version: 5", "version: 9"));
     },
     "изменён после подписи"},
    {"SignedByAnotherKey", [](SignedInstall& i) { i.sign(6, i.stranger); }, "подписан другим ключом"},
    {"OlderSet",
     [](SignedInstall& i) {
         // Set 7 must be checked once before set 6 is signed, because the check is what records
         // the version seen. Set 6 carries the office's own signature and matching hashes, which
         // leaves its age as the reason for refusal.
         i.sign(7, i.office);
         EXPECT_EQ(i.bankSetItem().status, CheckItem::Passed); // set 7 is seen here
         i.sign(6, i.office);
     },
     "версия набора 6 старше версии 7"},
    {"NoSet", [](SignedInstall& i) { QFile::remove(i.bank("bankset.txt")); }, "нет файла набора"},
    {"ManifestCut",
     [](SignedInstall& i) { writeAll(i.bank("bankset.txt"), readAll(i.bank("bankset.txt")).left(300)); },
     "повреждён"},
    {"KeyNotAKey",
     [](SignedInstall& i) {
         // Two more hex digits make the configured value one byte longer than the office's key, so
         // it is refused as a key before any signature can be compared.
         writeAll(i.path("kevo.ini"), readAll(i.path("kevo.ini")).replace("publickey=", "publickey=00"));
     },
     "не ключ"},
};

// Ten tamperings under two settings give 20 tests, with names such as OlderSet_Required and
// OlderSet_NotRequired.
INSTANTIATE_TEST_SUITE_P(Table, TamperedInstallation,
                         ::testing::Combine(::testing::ValuesIn(tamperings), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Required" : "_NotRequired");
                         });

// The office's own set passes and names its version; the next set replaces it, and the version
// seen is kept per installation in its output folder.
TEST(SignedBankSet, PassesAndNamesItsVersion)
{
    SignedInstall install(true);
    ASSERT_TRUE(install.dir.isValid());
    const CheckReport report = checkWorkstation(install.setup);
    EXPECT_TRUE(report.clean()) << report.text().toStdString();
    EXPECT_TRUE(report.text().contains(
        QStringLiteral("✔ Набор банков: подписан управлением: версия 5 от 01.01.2027 (ДВД)")))
        << report.text().toStdString();
    // The file exists because the check above wrote it; it holds the key in hex, a blank and the
    // version.
    EXPECT_TRUE(
        readAll(install.path("out/bankset-seen.txt")).contains(install.office.publicKey.toHex() + " 5"));
    install.sign(8, install.office);
    // This call has to come before the file is read again, since signing alone does not update the
    // version seen.
    EXPECT_EQ(install.bankSetItem().status, CheckItem::Passed);
    EXPECT_TRUE(readAll(install.path("out/bankset-seen.txt")).contains(" 8"));
}

// An office that has not taken up signed sets is asked nothing; one that requires a set without
// naming its key cannot start tests.
TEST(SignedBankSet, WithoutAKeyPassesUnlessRequired)
{
    for (const bool required : {false, true}) {
        SignedInstall install(required);
        // Replaces the whole site file, so the key is gone while the signed manifest stays in the
        // folder. The reason is the same in both rounds; required=yes turns the pass into a
        // failure.
        writeAll(install.path("kevo.ini"), "[dir]\ndir=" + install.path("out").toUtf8() +
                                               (required ? "\n[banks]\nrequired=yes\n" : "\n"));
        const CheckItem item = install.bankSetItem();
        EXPECT_EQ(item.status, required ? CheckItem::Failed : CheckItem::Passed) << item.reason.toStdString();
        EXPECT_TRUE(item.reason.contains(QStringLiteral("нет открытого ключа"))) << item.reason.toStdString();
    }
}

} // namespace

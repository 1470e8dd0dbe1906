// kevo-admin keygen and sign-banks, run as built: the key pair, the signed set a workstation
// accepts, and what a wrong passphrase, an old version or an existing key file get. The
// passphrase never shows in what the tool prints, nor in the clear in its files.

#include "banks/bankset.h"
#include "toolrunner.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace kevo;
using namespace kevo::test;

const QByteArray passphrase = "the office's long passphrase";

QString adminPath()
{
    return QStringLiteral(KEVO_BIN_DIR "/kevo-admin");
}

// kevo-admin with the given standard input; a file descriptor numbered passphraseFd (when not
// -1) is left open for it with passphraseFdText.
ToolRun runAdmin(const QStringList& args, const QByteArray& input, const QByteArray& passphraseFdText = {},
                 int* passphraseFd = nullptr)
{
    QTemporaryFile fdFile;
    int fd = -1;
    if (passphraseFd) {
        EXPECT_TRUE(fdFile.open());
        fdFile.write(passphraseFdText);
        fdFile.flush();
        fd = ::open(QFile::encodeName(fdFile.fileName()).constData(), O_RDONLY); // inherited
        *passphraseFd = fd;
    }
    QStringList all = args;
    if (fd >= 0)
        all << QStringLiteral("--passphrase-fd") << QString::number(fd);
    QProcess process;
    process.start(adminPath(), all);
    ToolRun run;
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "kevo-admin did not start";
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "kevo-admin did not finish";
        return run;
    }
    if (fd >= 0)
        ::close(fd);
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    EXPECT_FALSE(run.out.contains(passphrase) || run.err.contains(passphrase))
        << "the passphrase was printed";
    return run;
}

// A copy of the sample installation: its language file, its banks, a site file of its own.
struct Office
{
    QTemporaryDir dir;
    Office(const QByteArray& site = {})
    {
        for (const char* folder : {"lang", "subdivision"}) {
            const QString from = QStringLiteral(KEVO_BIN_DIR "/") + QLatin1String(folder);
            QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString source = it.next();
                const QString target = dir.filePath(QLatin1String(folder) + QLatin1Char('/') +
                                                    QDir(from).relativeFilePath(source));
                QDir().mkpath(QFileInfo(target).path());
                QFile::copy(source, target);
            }
        }
        writeBytes(dir.filePath("kevo.ini"), site);
    }
    QString path(const char* relative) const { return dir.filePath(QLatin1String(relative)); }
    QStringList lang() const { return {QStringLiteral("--lang"), path("lang/lang.ini")}; }
    QStringList key() const { return {QStringLiteral("--key"), path("office.key")}; }
};

TEST(AdminBankSet, KeygenThenSignMakesASetTheWorkstationAccepts)
{
    if (!QFile::exists(adminPath()))
        GTEST_SKIP() << "kevo-admin is not built";
    Office office("[office]\nunit=ДВД\n");
    const ToolRun made = runAdmin(QStringList{"keygen"} + office.key() + office.lang(), passphrase + "\n");
    ASSERT_EQ(made.code, 0) << made.errText().toStdString();
    const QByteArray secret = readBytes(office.path("office.key"));
    const std::optional<QByteArray> key =
        publicKeyFromText(QString::fromLatin1(readBytes(office.path("office.key.pub"))));
    ASSERT_TRUE(key);
    EXPECT_TRUE(made.outText().contains(QStringLiteral("publickey=") + publicKeyText(*key)));
    EXPECT_EQ(QFile(office.path("office.key")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(secret.contains(passphrase));

    // Wrong, then right; the passphrase through a descriptor of its own, standard input empty.
    int fd = -1;
    const ToolRun wrong =
        runAdmin(QStringList{"sign-banks"} + office.key() + office.lang(), {}, "not the passphrase\n", &fd);
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.errText().contains(QStringLiteral("неверная парольная фраза")))
        << wrong.errText().toStdString();
    EXPECT_FALSE(QFile::exists(office.path("subdivision/bankset.txt"))) << "a wrong passphrase signed";

    const ToolRun right =
        runAdmin(QStringList{"sign-banks"} + office.key() + office.lang(), {}, passphrase + "\n", &fd);
    ASSERT_EQ(right.code, 0) << right.errText().toStdString();
    const BankSetCheck check = checkBankSet(office.path("subdivision"), *key);
    EXPECT_TRUE(check.valid());
    ASSERT_TRUE(check.manifest);
    EXPECT_EQ(check.manifest->version, 1);
    EXPECT_EQ(check.manifest->unit, QStringLiteral("ДВД"));
    EXPECT_EQ(check.manifest->banks.size(), 12);

    // The next set goes up by one; a version not above it is refused and the set stays.
    const ToolRun next =
        runAdmin(QStringList{"sign-banks"} + office.key() + office.lang(), passphrase + "\n");
    EXPECT_EQ(next.code, 0) << next.errText().toStdString();
    const QByteArray second = readBytes(office.path("subdivision/bankset.txt"));
    EXPECT_TRUE(second.contains("\nversion: 2\n"));
    const ToolRun back = runAdmin(QStringList{"sign-banks", "--version", "2"} + office.key() + office.lang(),
                                  passphrase + "\n");
    EXPECT_EQ(back.code, 1);
    EXPECT_EQ(readBytes(office.path("subdivision/bankset.txt")), second);

    // A bank beside the twelve: no set that every workstation would refuse.
    writeBytes(office.path("subdivision/kz/Konst.tst"), "extra");
    const ToolRun extra =
        runAdmin(QStringList{"sign-banks"} + office.key() + office.lang(), passphrase + "\n");
    EXPECT_EQ(extra.code, 1);
    EXPECT_TRUE(extra.errText().contains(QStringLiteral("лишний банк"))) << extra.errText().toStdString();
    EXPECT_EQ(readBytes(office.path("subdivision/bankset.txt")), second);
}

// What is refused, and in which of the office's languages it is said.
TEST(AdminBankSet, RefusalsSpeakTheOfficesLanguage)
{
    if (!QFile::exists(adminPath()))
        GTEST_SKIP() << "kevo-admin is not built";
    struct Case
    {
        const char* language;
        const char* exists;
        const char* tooShort;
        const char* wrongPassphrase;
    };
    for (const Case& c : {Case{"ru", "уже есть", "короче 12 знаков", "неверная парольная фраза"},
                          Case{"kz", "бұрыннан бар", "12 таңбадан қысқа", "құпия фразасы қате"}}) {
        Office office("[office]\nlanguage=" + QByteArray(c.language) + "\n");
        // Six letters in twelve bytes: counted as the characters they are.
        const ToolRun shortOne = runAdmin(QStringList{"keygen"} + office.key() + office.lang(), "пароль\n");
        EXPECT_EQ(shortOne.code, 1);
        EXPECT_TRUE(shortOne.errText().contains(QString::fromUtf8(c.tooShort)))
            << shortOne.errText().toStdString();
        EXPECT_FALSE(QFile::exists(office.path("office.key")));

        ASSERT_EQ(runAdmin(QStringList{"keygen"} + office.key() + office.lang(), passphrase + "\n").code, 0);
        const QByteArray key = readBytes(office.path("office.key"));
        const ToolRun again =
            runAdmin(QStringList{"keygen"} + office.key() + office.lang(), passphrase + "\n");
        EXPECT_EQ(again.code, 1);
        EXPECT_TRUE(again.errText().contains(QString::fromUtf8(c.exists))) << again.errText().toStdString();
        EXPECT_EQ(readBytes(office.path("office.key")), key) << "an existing key was overwritten";

        const ToolRun wrong =
            runAdmin(QStringList{"sign-banks"} + office.key() + office.lang(), "wrong one\n");
        EXPECT_EQ(wrong.code, 1);
        EXPECT_TRUE(wrong.errText().contains(QString::fromUtf8(c.wrongPassphrase)))
            << wrong.errText().toStdString();
    }
    // The passphrase is no argument.
    Office office;
    EXPECT_EQ(runAdmin(QStringList{"keygen", "--passphrase", "x"} + office.key(), {}).code, 2);
}

} // namespace

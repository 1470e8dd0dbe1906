// kevo-admin set-password, run as built: from a pipe, from a terminal (no echo, asked twice),
// and its refusals. The password goes into the installation's site file; a language file of no
// installation keeps it itself, every other byte as it was.

#include "localisation/supervisorpassword.h"
#include "toolrunner.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kevo::test;

// KEVO_BIN_DIR must be a string literal, since it is joined to the program's name at compile time.
// The path is therefore fixed when the test is built, whatever folder the test is started from.
QString adminPath()
{
    return QStringLiteral(KEVO_BIN_DIR "/kevo-admin");
}

// kevo-admin is built with the register; without it there is nothing to run.
#define REQUIRE_ADMIN()                                                                                    \
    if (!QFile::exists(adminPath()))                                                                       \
    GTEST_SKIP() << "kevo-admin is not built"

// Puts set-password before the given arguments and starts the program directly, so no shell
// touches quotes or spaces in a path. When the start or the wait fails, the failure is recorded
// and a ToolRun without exit code or output goes back. The calling test runs on from there,
// because ADD_FAILURE does not stop it.
ToolRun runAdmin(const QStringList& args, const QByteArray& input)
{
    QProcess process;
    process.start(adminPath(), QStringList{QStringLiteral("set-password")} + args);
    ToolRun run;
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "kevo-admin did not start";
        return run;
    }
    process.write(input);
    // Closing the channel is what gives the child its end of input. The cases with no input, or
    // with a password that has no line break, depend on it: a child still reading would otherwise
    // wait until the 60 seconds are over.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "kevo-admin did not finish";
        return run;
    }
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Runs kevo-admin on a terminal of its own, typing each line when it has asked for it; returns
// what the terminal showed and the exit code.
std::pair<QByteArray, int> runOnTerminal(const QStringList& args, const QList<QByteArray>& lines)
{
    int terminal = -1;
    // forkpty gives the child a new terminal as its standard input, output and error, so to the
    // child this is no pipe. The parent keeps the other end in terminal: what it writes there
    // arrives as typed keys, and any echo can be read back from it.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        QList<QByteArray> argv{QFile::encodeName(adminPath()), "set-password"};
        for (const QString& a : args)
            argv.append(a.toUtf8());
        // raw only points into the byte arrays of argv, so argv must stay alive and unchanged
        // until execv has taken over.
        std::vector<char*> raw;
        for (QByteArray& a : argv)
            raw.push_back(a.data());
        // execv needs the closing null pointer to find the end of the list. It returns only when
        // it fails; _exit then ends the copied process without running the test program's exit
        // handlers, and 127 matches none of the codes the callers expect.
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    QByteArray shown;
    // Collects what the terminal shows for about ms milliseconds and adds it to shown. Each select
    // waits 50 ms at most, so the clock is looked at again even when the child is silent. The set
    // and the timeout are made anew on each turn, because select changes both on Linux.
    const auto readFor = [&](int ms) {
        QElapsedTimer t;
        t.start();
        char buffer[512];
        while (t.elapsed() < ms) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(terminal, &set);
            timeval wait{0, 50000};
            if (::select(terminal + 1, &set, nullptr, nullptr, &wait) > 0) {
                const ssize_t n = ::read(terminal, buffer, sizeof buffer);
                // On Linux a read from this end fails once the child's side is closed, so this is
                // the normal way out after the child has ended.
                if (n <= 0)
                    return;
                shown.append(buffer, n);
            }
        }
    };
    // A prompt counts as shown when the trimmed output ends in a colon. The wait is limited to 100
    // turns of 50 ms, about five seconds; after that the line is typed anyway and the caller's
    // checks show the trouble.
    for (const QByteArray& line : lines) {
        // Typed once the prompt is there, as a person would.
        for (int i = 0; i < 100 && !shown.trimmed().endsWith(':'); ++i)
            readFor(50);
        const QByteArray typed = line + '\n';
        EXPECT_EQ(::write(terminal, typed.constData(), typed.size()), typed.size());
        // The bar hides the colon of the prompt just answered. Without it the wait for the next
        // line could end at once on the old prompt, and the second password would be typed too
        // early.
        shown.append("|");
        readFor(100);
    }
    int status = 0;
    // The terminal is read while waiting, since a child that fills its buffer would block on
    // writing and not exit.
    while (::waitpid(child, &status, WNOHANG) == 0)
        readFor(100);
    // Picks up what the child wrote between the last read and its exit.
    readFor(100);
    ::close(terminal);
    return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A byte-order mark, CR LF line ends and letters outside ASCII: three things that a careless read
// and write of the text would change. Comparing whole files against these bytes shows it.
const QByteArray iniBytes = "\xEF\xBB\xBF[ru]\r\nbtnStart=\xD0\x9D\xD0\xB0\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C\r\n";

TEST(AdminSetPassword, FromAPipeTheFirstLineIsThePasswordAndOnlyTheSectionIsAdded)
{
    REQUIRE_ADMIN();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lang.ini"));
    writeBytes(ini, iniBytes);
    const ToolRun run = runAdmin({QStringLiteral("--lang"), ini}, "first secret\nignored\n");
    EXPECT_EQ(run.code, 0) << run.errText().toStdString();
    const QByteArray written = readBytes(ini);
    EXPECT_TRUE(written.startsWith(iniBytes));
    EXPECT_TRUE(written.contains("\r\n[supervisor]\r\nalgorithm=pbkdf2-sha256\r\niterations="));
    EXPECT_FALSE(written.contains("secret"));

    // A second password: the section is replaced, the file keeps its size.
    const ToolRun again = runAdmin({QStringLiteral("--lang"), ini}, "second secret");
    EXPECT_EQ(again.code, 0);
    const QByteArray rewritten = readBytes(ini);
    // Equal sizes rule out a second section added after the first; the differing bytes checked
    // next rule out a run that wrote nothing new.
    EXPECT_EQ(rewritten.size(), written.size());
    EXPECT_NE(rewritten, written);
    EXPECT_TRUE(rewritten.startsWith(iniBytes));
}

TEST(AdminSetPassword, OnATerminalItAsksTwiceWithoutEcho)
{
    REQUIRE_ADMIN();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lang.ini"));
    writeBytes(ini, iniBytes);

    // Both passwords begin with "typed", so one search of the terminal's output finds an echo of
    // either. Two different entries must end in exit code 1 with the file untouched.
    const auto [differ, differCode] = runOnTerminal({QStringLiteral("--lang"), ini}, {"typed-one", "typed-two"});
    EXPECT_EQ(differCode, 1);
    EXPECT_FALSE(differ.contains("typed")) << differ.toStdString();
    EXPECT_EQ(readBytes(ini), iniBytes);

    const auto [same, sameCode] = runOnTerminal({QStringLiteral("--lang"), ini}, {"typed-one", "typed-one"});
    EXPECT_EQ(sameCode, 0) << same.toStdString();
    EXPECT_FALSE(same.contains("typed")) << same.toStdString();
    EXPECT_TRUE(readBytes(ini).contains("[supervisor]"));
}

TEST(AdminSetPassword, RefusalsAndTheirExitCodes)
{
    REQUIRE_ADMIN();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lang.ini"));
    writeBytes(ini, iniBytes);
    struct Case
    {
        const char* what;
        QStringList args;
        QByteArray input;
        int code;
    };
    // Code 2 stands for arguments that are wrong in themselves, code 1 for a password or a file
    // that cannot be used. All cases share one language file, which works because none of them may
    // change it.
    const Case cases[] = {
        {"help", {QStringLiteral("--help")}, {}, 0},
        {"unknown option", {QStringLiteral("--force"), QStringLiteral("--lang"), ini}, "x\n", 2},
        {"--lang without a file", {QStringLiteral("--lang")}, "x\n", 2},
        {"no input", {QStringLiteral("--lang"), ini}, {}, 1},
        {"an empty line", {QStringLiteral("--lang"), ini}, "\n", 1},
        {"no language file", {QStringLiteral("--lang"), dir.filePath(QStringLiteral("none.ini"))}, "x\n", 1},
        {"a folder for the language file", {QStringLiteral("--lang"), dir.path()}, "x\n", 1},
        {"a language that is none", {QStringLiteral("--language"), QStringLiteral("en"), QStringLiteral("--lang"), ini}, "x\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runAdmin(c.args, c.input);
        EXPECT_EQ(run.code, c.code) << run.errText().toStdString();
        EXPECT_EQ(readBytes(ini), iniBytes);
        // A path that does not exist must be refused without making the file as a side effect.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.ini"))));
    }
}

TEST(AdminSetPassword, SpeaksTheLanguageFilesTextsOfTheChosenLanguage)
{
    REQUIRE_ADMIN();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lang.ini"));
    writeBytes(ini, "[kz]\nadminPasswordEmpty=бос құпия сөз қабылданбайды\n"
                    "adminPasswordSet=Жетекшінің құпия сөзі %1 файлына жазылды\n");
    const ToolRun empty = runAdmin({QStringLiteral("--language"), QStringLiteral("kz"), QStringLiteral("--lang"), ini}, "\n");
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.errText(), "kevo-admin: бос құпия сөз қабылданбайды\n");
    const ToolRun set = runAdmin({QStringLiteral("--language"), QStringLiteral("kz"), QStringLiteral("--lang"), ini}, "secret\n");
    EXPECT_EQ(set.code, 0);
    // The %1 of the text is replaced by the path of the file written, here the language file
    // itself, as it lies in no installation.
    EXPECT_EQ(QString::fromUtf8(set.out), "Жетекшінің құпия сөзі " + ini + " файлына жазылды\n");
    // Texts missing from the file: the Russian ones.
    const ToolRun russian = runAdmin({QStringLiteral("--lang"), ini}, "\n");
    EXPECT_EQ(russian.errText(), "kevo-admin: пустой пароль не принимается\n");
}

TEST(AdminSetPassword, AnInstallationsPasswordGoesIntoItsSiteFileAndTheLanguageFileStaysAsShipped)
{
    REQUIRE_ADMIN();
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program/"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("lang")));
    const QString ini = program + QStringLiteral("lang/lang.ini");
    writeBytes(ini, iniBytes);
    // The language file lies in program/lang, so the site file is expected one folder up, as
    // program/kevo.ini, without being named on the command line.
    const QString site = program + QStringLiteral("kevo.ini");

    const ToolRun run = runAdmin({QStringLiteral("--lang"), ini}, "office secret\n");
    EXPECT_EQ(run.code, 0) << run.errText().toStdString();
    EXPECT_EQ(readBytes(ini), iniBytes);
    EXPECT_EQ(run.outText(), QStringLiteral("Пароль руководителя записан в %1\n").arg(site));
    EXPECT_TRUE(kevo::checkSupervisorPassword(ini, site, QStringLiteral("office secret")));
    // The form without a site path has to reach the same password, so it must find the site file
    // from the language file's place.
    EXPECT_TRUE(kevo::checkSupervisorPassword(ini, QStringLiteral("office secret")));
    EXPECT_FALSE(QFile::permissions(site) & (QFile::WriteGroup | QFile::WriteOther));

    // The office's folder and register in the site file outlive a new password.
    const QByteArray office = "[dir]\ndir=/srv/kevo/\n[register]\nhost=db.office\n";
    // Puts the office's sections in front of the supervisor section already there. The next run
    // must replace only that section, so the file still has to begin with these exact bytes.
    writeBytes(site, office + readBytes(site));
    const ToolRun again = runAdmin({QStringLiteral("--lang"), ini}, "second secret\n");
    EXPECT_EQ(again.code, 0) << again.errText().toStdString();
    EXPECT_TRUE(readBytes(site).startsWith(office));
    EXPECT_TRUE(kevo::checkSupervisorPassword(ini, site, QStringLiteral("second secret")));
    EXPECT_FALSE(kevo::checkSupervisorPassword(ini, site, QStringLiteral("office secret")));

    // --site names another file; its folder is made.
    const QString elsewhere = dir.filePath(QStringLiteral("etc/kevo/kevo.ini"));
    const ToolRun named =
        runAdmin({QStringLiteral("--lang"), ini, QStringLiteral("--site"), elsewhere}, "third\n");
    EXPECT_EQ(named.code, 0) << named.errText().toStdString();
    EXPECT_TRUE(kevo::checkSupervisorPassword(ini, elsewhere, QStringLiteral("third")));
    EXPECT_TRUE(kevo::checkSupervisorPassword(ini, site, QStringLiteral("second secret")));
    EXPECT_EQ(readBytes(ini), iniBytes);

    // A site file that cannot be written: exit 1, nothing written anywhere.
    const QString blocked = dir.filePath(QStringLiteral("a-file"));
    writeBytes(blocked, "x");
    // a-file is a regular file, so no folder can be made under that name and the site file below
    // it cannot be written, whatever rights the user running the test has.
    const ToolRun refused = runAdmin(
        {QStringLiteral("--lang"), ini, QStringLiteral("--site"), blocked + QStringLiteral("/kevo.ini")},
        "fourth\n");
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.errText().startsWith(QStringLiteral("kevo-admin: пароль не записан в ")))
        << refused.errText().toStdString();
    EXPECT_EQ(readBytes(ini), iniBytes);
}

} // namespace

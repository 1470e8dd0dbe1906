// The program's own command line, run as an administrator runs it at a terminal without a display.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// Starts the built program once for each help and version switch, with the variables that point Qt
// at a screen removed, and expects a normal exit, code 0 and a known phrase on standard output.
// Where the binary was not built, the test is skipped instead of failing.
TEST(KevoCommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    const QString kevo = QStringLiteral(KEVO_BIN_DIR "/kevo");
    if (!QFile::exists(kevo))
        GTEST_SKIP() << "the program is not built here (a build without the screens)";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // An inherited platform choice such as offscreen would let a program that opens a window pass
    // here.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const struct
    {
        const char* argument;
        const char* says;
    } cases[] = {{"--help", "kevo --check"}, {"-h", "kevo --check"}, {"--version", "kevo " KEVO_VERSION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(kevo, {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().contains(c.says));
    }
}

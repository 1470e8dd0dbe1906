// The program's own command line, run as an administrator runs it at a terminal without a display.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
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

// The print library (with its TLS and Kerberos libraries) and Qt Network are no part of the
// program's start: it is linked with neither, and loads the print library when the printer is
// first asked for, as the workstation check asks here (of a print service that is not there).
TEST(KevoCommandLine, StartsWithoutThePrintLibraryAndLoadsItWhenThePrinterIsAsked)
{
    const QString kevo = QStringLiteral(KEVO_BIN_DIR "/kevo");
    if (!QFile::exists(kevo))
        GTEST_SKIP() << "the program is not built here (a build without the screens)";
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {kevo});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QByteArray linked = ldd.readAllStandardOutput();
    ASSERT_TRUE(linked.contains("libQt6Core")) << linked.constData();
    for (const char* library : {"libcups", "libQt6Network", "libgnutls", "libkrb5"})
        EXPECT_FALSE(linked.contains(library)) << library << " is loaded at every start:\n"
                                               << linked.constData();

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CUPS_SERVER"), home.filePath(QStringLiteral("no-scheduler.sock")));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    QProcess check;
    check.setProcessEnvironment(env);
    check.start(kevo, {QStringLiteral("--check"), QStringLiteral("--lang"), QStringLiteral("ru")});
    ASSERT_TRUE(check.waitForFinished(60000));
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    const QByteArray loader = check.readAllStandardError();
    EXPECT_TRUE(loader.contains("file=libcups.so.2 [0];  dynamically loaded by"))
        << loader.right(3000).constData();
    EXPECT_TRUE(out.contains(
        QStringLiteral("служба печати %1 не отвечает").arg(env.value(QStringLiteral("CUPS_SERVER")))))
        << out.toStdString();
}

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace kevo::test {

// One run of the built kevo-bank.
struct ToolRun
{
    int code = -1;
    QByteArray out;
    QByteArray err;
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

inline QString toolPath()
{
    return QStringLiteral(KEVO_BIN_DIR "/kevo-bank");
}

// Runs kevo-bank and waits for it at most timeoutMs; its standard output goes to outputFile when
// one is named (e.g. /dev/full).
inline ToolRun runTool(const QStringList& args, int timeoutMs = 120000, const QString& outputFile = {})
{
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(toolPath(), args);
    ToolRun run;
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "kevo-bank did not finish within " << timeoutMs
                      << " ms: " << process.errorString().toStdString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "kevo-bank crashed";
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// n well-formed questions of a subject, six lines each (tag, question, two answers, terminator,
// blank line); the question lines are prefix + number.
inline QString goodBlocks(const QString& tag, int n, const QString& prefix = QStringLiteral("Question"))
{
    QString text;
    for (int i = 1; i <= n; ++i)
        text += tag + QStringLiteral("\n%1 %2?\n-wrong\n+right\n\\/\n\n").arg(prefix).arg(i);
    return text;
}

} // namespace kevo::test

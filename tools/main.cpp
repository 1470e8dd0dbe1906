// kevo-bank: writes, reads and checks the encoded question banks of KEVO.

#include "banks/bankanalysis.h"
#include "banks/bankcheck.h"
#include "banks/banktext.h"
#include "core/category.h"
#include "core/failure.h"
#include "tools/bankoutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>

#include <fcntl.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kevo {
namespace {

enum ExitCode { Success = 0, Failed = 1, WrongArguments = 2 };

const char usageText[] = R"(kevo-bank: the question bank tool of KEVO.

Usage:
  kevo-bank encode [--force] SOURCE.txt OUT.tst
  kevo-bank decode FILE.tst
  kevo-bank check FOLDER | FILE.tst...
  kevo-bank --help

A bank holds the questions of one subject; its file is named after the subject:
  konst.tst     Constitution                   10 questions in a test
  pravoohr.tst  law-enforcement service        20
  ovd.tst       internal-affairs bodies        10
  korrup.tst    anti-corruption law            10
  kodeks.tst    code of honour                 10
  logic.tst     logical reasoning              10
The six banks of a language lie in subdivision/kz/ or subdivision/ru/ beside the program.

A bank source is plain UTF-8 text, one block per question:
  [konst]                                    tag line: the subject's tag
  When was the Constitution adopted?         question line
  -16 December 1991                          answer lines, two to five: "+" before the
  +30 August 1995                            right answer, "-" before a wrong one
  -28 January 1993
  \/                                         terminator line
Blank lines between blocks are allowed. The tag must not appear in a question or an
answer, and a question line must not begin with "\/".

encode  writes SOURCE.txt encoded as OUT.tst: one line in which each UTF-16 code unit
        is a filler, four hexadecimal digits and a filler. OUT.tst is replaced whole.
        The subject comes from OUT's name (or the source's); a source that check would
        reject is refused, unless --force is given.
decode  prints the lines of a bank, as a test reads them, in UTF-8.
check   judges the six banks of a language folder, or the bank files given: blocks,
        different questions against the subject's quota, and every problem with its
        file and line. A test never asks a question twice: where a bank shares
        questions with the bank of an earlier subject (in the order above), check
        reports the most of them the earlier subjects can draw, and the bank must keep
        its quota even then. Warnings do not fail the check.

Example:
  kevo-bank encode banks/kz/konst.txt subdivision/kz/konst.tst
  kevo-bank decode subdivision/kz/konst.tst
  kevo-bank check subdivision/kz

Exit status: 0 done (check: every bank can make a test), 1 failed, 2 wrong arguments.
)";

QTextStream& standardError()
{
    static QTextStream stream(stderr);
    stream.setEncoding(QStringConverter::Utf8);
    return stream;
}

int wrongArguments(const QString& why)
{
    QTextStream& err = standardError();
    err << "kevo-bank: " << why << "\n\n" << usageText;
    err.flush();
    return WrongArguments;
}

int failed(const QString& message)
{
    QTextStream& err = standardError();
    err << message << '\n';
    err.flush();
    return Failed;
}

// Flushes and closes the standard output; a report that did not reach it fails the command.
int finishOutput(StandardOutput& out, int code)
{
    const QString reason = out.finish();
    if (reason.isEmpty())
        return code;
    return failed(QStringLiteral("kevo-bank: cannot write the standard output: %1").arg(reason));
}

int help()
{
    StandardOutput out;
    out.write(QByteArrayView(usageText));
    return finishOutput(out, Success);
}

// The subject an encoded bank is meant for: from OUT's name (konst.tst), else from the source's
// base name (konst.txt); nullptr when neither names one.
const Category* subjectOf(const QString& source, const QString& out)
{
    const QFileInfo outInfo(out);
    if (outInfo.suffix() == QLatin1String("tst")) {
        if (const Category* c = categoryByKey(outInfo.completeBaseName()))
            return c;
    }
    return categoryByKey(QFileInfo(source).completeBaseName());
}

int encode(const QStringList& args)
{
    bool force = false;
    QStringList paths;
    for (const QString& a : args) {
        if (a == QLatin1String("--force"))
            force = true;
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return wrongArguments(QStringLiteral("unknown option %1 for encode").arg(a));
        else
            paths.append(a);
    }
    if (paths.size() != 2)
        return wrongArguments(QStringLiteral("encode takes a source and an output file"));
    const QString& source = paths[0];
    const QString& out = paths[1];

    try {
        const QStringList lines = readSourceLines(source);
        if (!force) {
            const Category* subject = subjectOf(source, out);
            if (!subject)
                return failed(
                    QStringLiteral("%1: cannot tell the subject: name the output after it (%2.tst ...), "
                                   "or use --force")
                        .arg(out, categories()[0].key));
            const BankAnalysis analysis = analyseBank(lines, *subject);
            QTextStream& err = standardError();
            for (const BankProblem& p : analysis.problems) {
                err << source;
                if (p.line > 0)
                    err << ':' << p.line;
                err << (p.error ? ": error: " : ": warning: ") << p.text << '\n';
            }
            bool refused = analysis.hasErrors();
            const QString shortfall = quotaShortfall(*subject, analysis.questions.size(), 0);
            if (!shortfall.isEmpty()) {
                err << source << ": error: " << shortfall << '\n';
                refused = true;
            }
            err.flush();
            if (refused)
                return failed(
                    QStringLiteral("%1 not written: the source cannot make a test as the bank of %2 "
                                   "(--force writes it all the same)")
                        .arg(out, subject->key));
        }
        writeFileWhole(out, encodeLines(lines));
    } catch (const Failure& failure) {
        return failed(failure.message());
    }
    return Success;
}

int decode(const QStringList& args)
{
    if (args.size() != 1 || (args[0].startsWith(QLatin1Char('-')) && args[0].size() > 1))
        return wrongArguments(QStringLiteral("decode takes one bank file"));
    QStringList lines;
    try {
        lines = readBankLines(args[0]);
    } catch (const Failure& failure) {
        return failed(failure.message());
    }
    StandardOutput out;
    for (const QString& line : lines) {
        out.write(line.toUtf8());
        out.write(QByteArrayView("\n"));
    }
    return finishOutput(out, Success);
}

int check(const QStringList& args)
{
    if (args.isEmpty())
        return wrongArguments(QStringLiteral("check takes a language folder or bank files"));
    BankCheck bankCheck;
    for (const QString& a : args) {
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return wrongArguments(QStringLiteral("unknown option %1 for check").arg(a));
        if (QFileInfo(a).isDir())
            bankCheck.addFolder(a);
        else if (a.endsWith(QLatin1String(".tst")) || QFileInfo::exists(a))
            bankCheck.addFile(a);
        else
            bankCheck.addFolder(a); // reported as a missing folder
    }
    QString report;
    QTextStream stream(&report);
    const bool ok = bankCheck.run(stream);
    stream.flush();
    StandardOutput out;
    out.writeText(report);
    return finishOutput(out, ok ? Success : Failed);
}

int run(const QStringList& args)
{
    if (args.isEmpty())
        return wrongArguments(QStringLiteral("no command given"));
    const QString& command = args[0];
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        if (!rest.isEmpty())
            return wrongArguments(QStringLiteral("--help takes no arguments"));
        return help();
    }
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h")))
        return help();
    if (command == QLatin1String("encode"))
        return encode(rest);
    if (command == QLatin1String("decode"))
        return decode(rest);
    if (command == QLatin1String("check"))
        return check(rest);
    return wrongArguments(QStringLiteral("unknown command %1").arg(command));
}

} // namespace
} // namespace kevo

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A standard stream started closed is held by a read-only /dev/null: no file the tool opens
    // takes its number, so the report is never written into a bank, and writing it fails.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
#endif
    QCoreApplication app(argc, argv);
    return kevo::run(QCoreApplication::arguments().mid(1));
}

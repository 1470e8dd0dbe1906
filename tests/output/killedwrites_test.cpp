#include "sheetfixture.h"

#include "output/appealprotocol.h"
#include "output/resultsheet.h"
#include "platform/codepage.h"
#include "platform/textrules.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A writer process replaces a result sheet and an appeal protocol over and over, through the
// functions the results screen uses, and is killed with SIGKILL at random moments. Each file must
// then hold one of its two versions whole: never a mix, never a cut, never nothing.

using namespace kevo;

namespace {

// What the writer is doing; the parent reads it once the writer is dead.
enum Phase : int { Starting, Rendering, SavingSheet, Printing, WritingProtocol, RoundDone };

struct SharedState
{
    std::atomic<int> phase{Starting};
    std::atomic<int> sheetsSaved{0};
    std::atomic<int> protocolsWritten{0};
};

class NullPrinter : public Printer
{
public:
    PrintOutcome printPdf(const QString&, int, const QString&) override
    {
        PrintOutcome out;
        out.accepted = true;
        return out;
    }
};

// Two versions of the sheet differ in their verdicts, so in their bytes and lengths.
ResultSheetData sheetVersion(int version)
{
    ResultSheetData d = sampleSheetData();
    if (version == 1) {
        d.correct = {10, 20, 10, 3, 10, 0};
        d.verdicts = {QStringLiteral("өтті"), QStringLiteral("өтті"), QStringLiteral("өтті"),
                      QStringLiteral("өтті"), QStringLiteral("өтті")};
        d.yesno = QStringLiteral("өтті, барлық пәндер бойынша жоғары нәтиже");
    }
    return d;
}

// A protocol of a whole test (70 question groups); the second version is the longer one.
QStringList protocolVersion(int version)
{
    QStringList lines{QStringLiteral("/\\ӘБІЛҚАЙЫРОВ ҮМІТ ҒАЛЫМҰЛЫ"), QStringLiteral("10:00:00"),
                      QStringLiteral("11:00:00"), QStringLiteral("07.03.2026"), QStringLiteral(" ")};
    for (int q = 0; q < 70; ++q) {
        lines << QStringLiteral("Қазақстан Республикасының Конституциясы")
              << QStringLiteral("Сұрақ %1 нұсқа %2").arg(q).arg(version)
              << QStringLiteral("+Дұрыс жауап %1").arg(q) << QStringLiteral("-Қате жауап %1").arg(q)
              << QStringLiteral(" ")
              << QStringLiteral("Тестіленуші жауабы: %1")
                     .arg(version ? QStringLiteral("Дұрыс жауап тағы бір рет") : QStringLiteral("Қате"))
              << QStringLiteral("Балл за ответ: %1").arg(version) << QString(55, QLatin1Char('-'))
              << QStringLiteral(" ");
    }
    lines << QString(71, QLatin1Char('=')) << QStringLiteral(" ") << QStringLiteral("\\/");
    return lines;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The PDF writer stamps each file with the moment it was made; two sheets of the same data
// are the same bytes once those stamps are blanked (same length: fixed-width digits).
QByteArray withoutTimeStamps(QByteArray pdf)
{
    static const QRegularExpression stamps(
        QStringLiteral("D:\\d{14}[^)]*|\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[^<]*|uuid:[0-9a-fA-F-]+|<[0-"
                       "9a-fA-F]{32}>"));
    QString text = QString::fromLatin1(pdf);
    QRegularExpressionMatchIterator it = stamps.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i)
            pdf[i] = '#';
    }
    return pdf;
}

// Which of two versions bytes are, whole: 0 or 1, or -1 for neither.
int versionOf(const QByteArray& bytes, const QByteArray (&versions)[2])
{
    for (int v = 0; v < 2; ++v) {
        if (bytes == versions[v])
            return v;
    }
    return -1;
}

class KilledWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setAnsiCodePageOverride("UTF-8");
        ASSERT_TRUE(install.dir.isValid());
        shared = static_cast<SharedState*>(
            mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(shared, MAP_FAILED);
        new (shared) SharedState;
    }

    void TearDown() override
    {
        if (shared && shared != MAP_FAILED)
            munmap(shared, sizeof(SharedState));
        setAnsiCodePageOverride(QByteArray());
    }

    SheetOutcome writeSheet(int version, const std::function<void(int)>& progress = {})
    {
        const LanguageFile file(install.langIni());
        NullPrinter printer;
        return produceResultSheet(sheetVersion(version), install.programFolder(), install.outputDir(),
                                  QStringLiteral("kz"), file, printer, progress);
    }

    QString writeProtocol(int version)
    {
        Examinee examinee;
        examinee.surname = QStringLiteral("ӘБІЛҚАЙЫРОВ");
        examinee.name = QStringLiteral("ҮМІТ");
        examinee.patronymic = QStringLiteral("ҒАЛЫМҰЛЫ");
        return writeAppealProtocol(protocolVersion(version), install.outputDir(), examinee);
    }

    // The writer: from the version after `first` on, alternately writes both files in the other
    // version until it is killed (or, should the parent be gone, after a minute). A write that
    // fails ends it with a code of its own.
    [[noreturn]] void runWriter(int first)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (int version = 1 - first; std::chrono::steady_clock::now() < deadline; version = 1 - version) {
            shared->phase = Rendering;
            const SheetOutcome sheet = writeSheet(version, [this](int percent) {
                // Between 60 and 75 the finished PDF is being saved.
                if (percent == 60)
                    shared->phase = SavingSheet;
                else if (percent == 75)
                    shared->phase = Printing;
            });
            if (!sheet.pdfWritten)
                _exit(3);
            ++shared->sheetsSaved;
            shared->phase = WritingProtocol;
            try {
                writeProtocol(version);
            } catch (...) {
                _exit(4);
            }
            ++shared->protocolsWritten;
            shared->phase = RoundDone;
        }
        _exit(2);
    }

    ScratchInstall install;
    SharedState* shared = nullptr;
};

} // namespace

TEST_F(KilledWrites, EachFileHoldsTheOldOrTheNewVersionWholeAfterAKillAtAnyMoment)
{
    // Both versions as the functions write them; version 0 is in place when the kills begin.
    QByteArray sheets[2];
    QByteArray protocols[2];
    QString sheetPath;
    QString protocolPath;
    const auto roundStart = std::chrono::steady_clock::now();
    for (int v : {1, 0}) {
        const SheetOutcome out = writeSheet(v);
        ASSERT_TRUE(out.pdfWritten) << out.messages.join('\n').toStdString();
        sheetPath = out.pdfPath;
        sheets[v] = withoutTimeStamps(readAll(sheetPath));
        protocolPath = writeProtocol(v);
        protocols[v] = readAll(protocolPath);
    }
    // One round of both writes in this build (a sanitized build is many times slower): the random
    // delays reach past it, so that whole rounds also complete between kills.
    const auto roundMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - roundStart).count() /
        2;
    ASSERT_NE(sheets[0], sheets[1]);
    ASSERT_NE(protocols[0], protocols[1]);
    ASSERT_EQ(withoutTimeStamps(readAll(writeSheet(0).pdfPath)), sheets[0])
        << "two sheets of the same data differ beyond their time stamps";
    const QString resultDir = QFileInfo(sheetPath).path();
    const QString appelDir = QFileInfo(protocolPath).path();

    // Half the kills come after a random delay from the writer's start; the other half are aimed
    // at a write: a random few microseconds after the writer has begun saving the sheet or
    // writing the protocol.
    constexpr int kKills = 200;
    const int kMaxDelayMs = std::max<int>(120, static_cast<int>(3 * roundMs));
    std::mt19937 random(20240607);
    int landed[RoundDone + 1] = {};
    int keptOld[2] = {}; // sheet, protocol: still the version of before the writer started
    int becameNew[2] = {};
    int sheetsSaved = 0;
    int protocolsWritten = 0;
    QStringList leftovers;

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        const int sheetBefore = versionOf(withoutTimeStamps(readAll(sheetPath)), sheets);
        const int protocolBefore = versionOf(readAll(protocolPath), protocols);
        ASSERT_GE(sheetBefore, 0);
        ASSERT_GE(protocolBefore, 0);
        shared->phase = Starting;
        shared->sheetsSaved = 0;
        shared->protocolsWritten = 0;

        std::fflush(nullptr);
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0)
            runWriter(sheetBefore);

        if (kill % 2 == 0) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, kMaxDelayMs * 1000)(random)));
        } else {
            const int target = kill % 4 == 1 ? SavingSheet : WritingProtocol;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (shared->phase != target && std::chrono::steady_clock::now() < giveUp) {
            }
            const auto at = std::chrono::steady_clock::now() +
                            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random));
            while (std::chrono::steady_clock::now() < at) {
            }
        }
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself: status " << status;
        ++landed[shared->phase.load()];
        sheetsSaved += shared->sheetsSaved;
        protocolsWritten += shared->protocolsWritten;

        const int sheetAfter = versionOf(withoutTimeStamps(readAll(sheetPath)), sheets);
        const int protocolAfter = versionOf(readAll(protocolPath), protocols);
        ASSERT_GE(sheetAfter, 0) << "torn sheet after a kill while " << shared->phase.load();
        ASSERT_GE(protocolAfter, 0) << "torn protocol after a kill while " << shared->phase.load();
        ++(sheetAfter == sheetBefore ? keptOld : becameNew)[0];
        ++(protocolAfter == protocolBefore ? keptOld : becameNew)[1];

        // Whatever an interrupted replacement leaves beside the files is never taken for a sheet
        // or a protocol: the repeat check looks for names ending in ".pdf".
        for (const QString& dir : {resultDir, appelDir}) {
            for (const QString& name :
                 QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                const QString path = dir + QLatin1Char('/') + name;
                if (path == sheetPath || path == protocolPath || leftovers.contains(path))
                    continue;
                leftovers << path;
                EXPECT_FALSE(name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) << name.toStdString();
                EXPECT_FALSE(name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) << name.toStdString();
            }
        }
    }

    std::printf(
        "%d kills: %d while rendering the sheet, %d while saving it, %d while printing, %d while "
        "writing the protocol, %d between rounds; the writers saved %d sheets and wrote %d protocols\n"
        "sheet: old version kept whole %d times, new version whole %d times; protocol: old %d, "
        "new %d; torn 0\n"
        "left beside the files: %lld%s%s\n",
        kKills, landed[Rendering] + landed[Starting], landed[SavingSheet], landed[Printing],
        landed[WritingProtocol], landed[RoundDone], sheetsSaved, protocolsWritten, keptOld[0], becameNew[0],
        keptOld[1], becameNew[1], static_cast<long long>(leftovers.size()),
        leftovers.isEmpty() ? "" : ", e.g. ",
        leftovers.isEmpty() ? "" : qPrintable(QFileInfo(leftovers.first()).fileName()));
    // The writers did replace the files, and the aimed kills interrupted both writes, not only
    // the work around them.
    EXPECT_GT(sheetsSaved, 0);
    EXPECT_GT(protocolsWritten, 0);
    EXPECT_GT(landed[SavingSheet], 0);
    EXPECT_GT(landed[WritingProtocol], 0);
}

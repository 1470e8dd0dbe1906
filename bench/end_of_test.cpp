// The end of a test, from the grading to the outputs done (verdicts, result sheet PDF written and
// handed to the printer, protocol written), against writing a bare one-page PDF with one line of
// text. Goal: the end of a test takes at most 3 times the bare PDF.
//
// The printer is a stand-in that prints nothing; with CUPS_SERVER set, BM_EndOfTestWithCups also
// sends the sheet to that server's default printer.

#include "core/category.h"
#include "core/examstate.h"
#include "core/failure.h"
#include "core/verdicts.h"
#include "localisation/languagefile.h"
#include "output/appealprotocol.h"
#include "output/outputdir.h"
#include "output/resultsheet.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "platform/textrules.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

using namespace kevo;

namespace {

class NoPrinter : public Printer
{
public:
    PrintOutcome printPdf(const QString&, int, const QString&) override
    {
        PrintOutcome out;
        out.accepted = true;
        out.jobId = 1;
        return out;
    }
};

// The installed language file with a "dir" section pointing into a scratch folder.
struct Workplace
{
    QTemporaryDir dir;
    QString langIni;
    ExamState state;

    Workplace()
    {
        QFile installed(programFolder() + QStringLiteral("lang/lang.ini"));
        QByteArray ini = installed.open(QIODevice::ReadOnly) ? installed.readAll() : QByteArray();
        ini += "\r\n[dir]\r\ndir=" + dir.path().toUtf8() + "/out/\r\n";
        langIni = dir.filePath(QStringLiteral("lang.ini"));
        QFile f(langIni);
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);

        // A full Kazakh test of 70 questions, 4 answers each, two of three answered correctly.
        state.str_lang = QStringLiteral("kz");
        for (const Category& c : categories())
            state.countOf(c.id) = c.count;
        state.allocate();
        int i = 0;
        for (const Category& c : categories()) {
            for (int k = 0; k < c.count; ++k, ++i) {
                QuestionBlock& b = state.voprosi_block[i];
                b[0] = c.tag + QStringLiteral(" %1").arg(k);
                b[1] =
                    QStringLiteral("Сұрақ %1: Қазақстан Республикасының заңы бойынша не дұрыс?").arg(i + 1);
                b[2] = QStringLiteral("+Дұрыс жауап");
                b[3] = QStringLiteral("-Бұрыс жауап бір");
                b[4] = QStringLiteral("-Бұрыс жауап екі");
                b[5] = QStringLiteral("-Бұрыс жауап үш");
                b[6] = QStringLiteral("\\/");
                const bool right = i % 3 != 0;
                state.Result_block[i] =
                    right ? QStringLiteral("Дұрыс жауап") : QStringLiteral("Бұрыс жауап бір");
                state.result[i] = right ? 1 : 0;
                state.otvechenie[i] = 1;
                if (right)
                    ++state.resultOf(c.id);
            }
        }
        state.timebegin = longTimeText(QTime(10, 0));
        state.timeend = longTimeText(QTime(11, 5));
    }
};

Workplace& workplace()
{
    static Workplace w;
    return w;
}

// The results screen's sequence after its labels are filled: verdicts, sheet, protocol. Returns
// what went wrong, or an empty text.
QString endOfTest(const Workplace& w, Printer& printer)
{
    const LanguageFile texts(w.langIni);
    const ExamState& s = w.state;
    Grader grader(texts, s.str_lang, 5);
    ResultSheetData data;
    data.first = QStringLiteral("ЗАРМ");
    data.states = QStringLiteral("Нелдор облысы");
    data.SerName = QStringLiteral("ӘБІЛҚАЙЫРОВ");
    data.Name = QStringLiteral("ҮМІТ");
    data.LastName = QStringLiteral("ҒАЛЫМҰЛЫ");
    data.dolzhnost = QStringLiteral("АҒА ИНСПЕКТОР");
    data.zvanie = QStringLiteral("ПОЛИЦИЯ КАПИТАНЫ");
    for (CategoryId id :
         {CategoryId::pravoohr, CategoryId::konst, CategoryId::ovd, CategoryId::korrup, CategoryId::kodeks}) {
        data.verdicts[static_cast<size_t>(id)] = grader.SchetResult(s.countOf(id), s.resultOf(id));
    }
    for (size_t i = 0; i < categories().size(); ++i) {
        const Category& c = categories()[i];
        data.captions[i] = texts.ReadString(s.str_lang, c.languageKey(), c.resultsCaptionDefault);
        data.counts[i] = s.countOf(c.id);
        data.correct[i] = s.resultOf(c.id);
    }
    data.yesno = grader.overallText();
    data.date = QDate::currentDate();
    const SheetOutcome sheet = produceResultSheet(data, programFolder(), s.str_lang, texts, printer);
    if (!sheet.pdfWritten || !sheet.printed)
        return sheet.messages.join(QLatin1Char('\n'));
    const QStringList lines =
        protocolLines(s, data.SerName, data.Name, data.LastName, texts, shortDateText(QDate::currentDate()));
    try {
        writeAppealProtocol(lines, OutputDir(texts), data.SerName, data.Name, data.LastName);
    } catch (const Failure& e) {
        return e.message();
    }
    return {};
}

bool run(benchmark::State& state, Printer& printer)
{
    const QString error = endOfTest(workplace(), printer);
    if (!error.isEmpty())
        state.SkipWithError(error.toStdString().c_str());
    return error.isEmpty();
}

void barePdf(const QString& path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("Liberation Serif"), 12));
    painter.drawText(QPointF(100, 1000), QStringLiteral("Тестілеу нәтижесі"));
    painter.end();
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_EndOfTest(benchmark::State& state)
{
    NoPrinter printer;
    for (auto _ : state) {
        if (!run(state, printer))
            break;
    }
}
BENCHMARK(BM_EndOfTest)->Unit(benchmark::kMillisecond);

void BM_BareOnePagePdf(benchmark::State& state)
{
    const QString path = workplace().dir.filePath(QStringLiteral("bare.pdf"));
    for (auto _ : state)
        barePdf(path);
}
BENCHMARK(BM_BareOnePagePdf)->Unit(benchmark::kMillisecond);

// Both in turn within each iteration, so that a change of load on the machine hits both alike.
// Counters in milliseconds; the goal is end/bare at most 3 (wall time, which includes the disk).
void BM_EndOfTestVersusBarePdf(benchmark::State& state)
{
    NoPrinter printer;
    const QString path = workplace().dir.filePath(QStringLiteral("bare.pdf"));
    double endWall = 0, bareWall = 0, endCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        double w0 = wallSeconds(), c0 = cpuSeconds();
        if (!run(state, printer))
            break;
        double w1 = wallSeconds(), c1 = cpuSeconds();
        endWall += w1 - w0;
        endCpu += c1 - c0;
        w0 = wallSeconds();
        c0 = cpuSeconds();
        barePdf(path);
        w1 = wallSeconds();
        c1 = cpuSeconds();
        bareWall += w1 - w0;
        bareCpu += c1 - c0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["end_ms"] = endWall / n * 1e3;
    state.counters["bare_ms"] = bareWall / n * 1e3;
    state.counters["end/bare"] = endWall / bareWall;
    state.counters["end/bare_cpu"] = endCpu / bareCpu;
}
BENCHMARK(BM_EndOfTestVersusBarePdf)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_EndOfTestWithCups(benchmark::State& state)
{
    const std::unique_ptr<Printer> printer = makeSystemPrinter();
    for (auto _ : state) {
        if (!run(state, *printer))
            break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("CUPS_SERVER"))
        benchmark::RegisterBenchmark("BM_EndOfTestWithCups", BM_EndOfTestWithCups)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

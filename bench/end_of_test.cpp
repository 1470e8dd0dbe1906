// The end of a test, from the grading to the outputs done (verdicts, result sheet PDF written and
// handed to the printer, protocol written), against two yardsticks: a bare one-page PDF with one
// line of text (goal: at most 3 times), and the floor of the sheet itself, the very page painted
// by a bare QPainter on a QPdfWriter (goal: at most 1.2 times).
//
// The printer is a stand-in that prints nothing; with CUPS_SERVER set, BM_EndOfTestWithCups also
// sends the sheet to that server's default printer.

#include "core/category.h"
#include "core/examrecord.h"
#include "core/failure.h"
#include "core/verdicts.h"
#include "localisation/languagefile.h"
#include "output/emblem.h"
#include "output/examinationoutputs.h"
#include "output/outputdir.h"
#include "output/reporttemplate.h"
#include "output/reportvariables.h"
#include "output/resultsheet.h"
#include "output/sheetrenderer.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "platform/textrules.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <variant>
#include <vector>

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
    ExamRecord state;

    Workplace()
    {
        QFile installed(programFolder() + QStringLiteral("lang/lang.ini"));
        QByteArray ini = installed.open(QIODevice::ReadOnly) ? installed.readAll() : QByteArray();
        ini += "\r\n[dir]\r\ndir=" + dir.path().toUtf8() + "/out/\r\n";
        langIni = dir.filePath(QStringLiteral("lang.ini"));
        QFile f(langIni);
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
        f.close();
        // The language file's text is kept between reads only once the file is 2 s old (a file
        // changed more recently may change again unseen, so it is read anew at every lookup). The
        // installed file is old; the benchmark waits until its scratch copy is too.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));

        // A full Kazakh test of 70 questions, 4 answers each, two of three answered correctly.
        state.language = QStringLiteral("kz");
        for (const Category& c : categories())
            state.questionCount(c.id) = c.count;
        state.allocate();
        int i = 0;
        for (const Category& c : categories()) {
            for (int k = 0; k < c.count; ++k, ++i) {
                QuestionBlock& b = state.questions[i];
                b[0] = c.tag + QStringLiteral(" %1").arg(k);
                b[1] =
                    QStringLiteral("Сұрақ %1: Қазақстан Республикасының заңы бойынша не дұрыс?").arg(i + 1);
                b[2] = QStringLiteral("+Дұрыс жауап");
                b[3] = QStringLiteral("-Бұрыс жауап бір");
                b[4] = QStringLiteral("-Бұрыс жауап екі");
                b[5] = QStringLiteral("-Бұрыс жауап үш");
                b[6] = QStringLiteral("\\/");
                const bool right = i % 3 != 0;
                state.answers[i] =
                    right ? GivenAnswer{true, 1, QStringLiteral("Дұрыс жауап"), QLatin1Char('+')}
                          : GivenAnswer{true, 2, QStringLiteral("Бұрыс жауап бір"), QLatin1Char('-')};
                if (right)
                    ++state.rightCount(c.id);
            }
        }
        state.startTime = longTimeText(QTime(10, 0));
        state.endTime = longTimeText(QTime(11, 5));
        state.date = QDate::currentDate();
        state.examinee = Examinee::fromEntries(u"ӘБІЛҚАЙЫРОВ", u"ҮМІТ", u"ҒАЛЫМҰЛЫ", u"АҒА ИНСПЕКТОР",
                                               QStringLiteral("ПОЛИЦИЯ КАПИТАНЫ"), 5);
    }
};

Workplace& workplace()
{
    static Workplace w;
    return w;
}

// The end of a test: grading, sheet, print, protocol. Returns what went wrong, or an empty text.
QString endOfTest(const Workplace& w, Printer& printer)
{
    const LanguageFile texts(w.langIni);
    ExamRecord record = w.state;
    gradeRecord(record, texts);
    const ExaminationOutcome done =
        finishExamination(record, texts, programFolder(), w.dir.filePath(QStringLiteral("out/")), printer);
    if (!done.sheet.pdfWritten || !done.sheet.printed || done.protocolPath.isEmpty())
        return done.messages.join(QLatin1Char('\n'));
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

// The floor of the sheet: the page the end of a test writes, taken apart once into what a bare
// program would paint (the same texts with their fields filled, faces, boxes, lines and emblem),
// then painted by a QPainter on a QPdfWriter with nothing of the program in between.
struct FloorPage
{
    struct Text
    {
        QFont font;
        QRectF box;
        int flags = 0;
        QString text;
    };
    struct Line
    {
        QPen pen;
        QLineF line;
    };
    struct Picture
    {
        QImage image;
        QRectF target;
    };
    using Item = std::variant<Text, Line, Picture>;

    QString title;
    std::vector<Item> items;

    FloorPage()
    {
        const LanguageFile texts(workplace().langIni);
        ExamRecord record = workplace().state;
        gradeRecord(record, texts);
        const ResultSheetData data = sheetDataOf(record, texts);
        const ReportVariables variables(data);
        title = examineeFileName(data.examinee.surname, data.examinee.name, data.examinee.patronymic,
                                 QStringLiteral(".pdf"));
        const ReportLayout layout =
            ReportTemplate::load(programFolder() + QStringLiteral("lang/kz_report.kvr")).layout;
        const double dpi = QPdfWriter(QString()).resolution();
        const double perMm = dpi / 25.4;
        const auto mm = [perMm](double x, double y, double w, double h) {
            return QRectF(x * perMm, y * perMm, w * perMm, h * perMm);
        };
        const double gapX = 2 * 25.4 / 96, gapY = 25.4 / 96;
        for (const ReportElement& element : layout.elements) {
            if (const auto* t = std::get_if<ReportText>(&element)) {
                Text item;
                item.text = variables.expand(t->content);
                if (item.text.isEmpty())
                    continue;
                item.font = QFont(sheetFontFamily(t->family));
                item.font.setPointSizeF(t->sizePt);
                item.font.setBold(t->bold);
                item.font.setItalic(t->italic);
                item.font.setHintingPreference(QFont::PreferNoHinting);
                item.flags = Qt::AlignTop | Qt::TextDontClip |
                             (t->align == TextAlign::Left    ? Qt::AlignLeft
                              : t->align == TextAlign::Right ? Qt::AlignRight
                                                             : Qt::AlignHCenter) |
                             (t->wordWrap ? Qt::TextWordWrap : 0);
                item.box = mm(t->x + gapX, t->y + gapY, std::max(0.0, t->width - 2 * gapX),
                              std::max(0.0, t->height - 2 * gapY));
                items.push_back(item);
            } else if (const auto* l = std::get_if<ReportLine>(&element)) {
                Line item;
                item.pen = QPen(Qt::black);
                item.pen.setWidthF(l->widthPx * dpi / 96);
                item.pen.setCapStyle(Qt::FlatCap);
                item.line = QLineF(l->x1 * perMm, l->y1 * perMm, l->x2 * perMm, l->y2 * perMm);
                items.push_back(item);
            } else if (const auto* p = std::get_if<ReportPicture>(&element)) {
                Picture item;
                item.image = builtInEmblem();
                const QRectF frame = mm(p->x, p->y, p->width, p->height);
                const QSizeF size = QSizeF(item.image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
                item.target =
                    QRectF(frame.x() + (frame.width() - size.width()) / 2,
                           frame.y() + (frame.height() - size.height()) / 2, size.width(), size.height());
                items.push_back(item);
            }
        }
    }

    // Out of line, so that a profile shows it apart.
    [[gnu::noinline]] void paint(const QString& path) const
    {
        QPdfWriter writer(path);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("KEVO"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        QPainter painter(&writer);
        for (const Item& item : items) {
            if (const auto* t = std::get_if<Text>(&item)) {
                painter.setFont(t->font);
                painter.setPen(Qt::black);
                painter.drawText(t->box, t->flags, t->text);
            } else if (const auto* l = std::get_if<Line>(&item)) {
                painter.setPen(l->pen);
                painter.drawLine(l->line);
            } else if (const auto* p = std::get_if<Picture>(&item)) {
                painter.drawImage(p->target, p->image);
            }
        }
    }
};

const FloorPage& floorPage()
{
    static const FloorPage page;
    return page;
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

void BM_SheetFloor(benchmark::State& state)
{
    const QString path = workplace().dir.filePath(QStringLiteral("floor.pdf"));
    for (auto _ : state)
        floorPage().paint(path);
}
BENCHMARK(BM_SheetFloor)->Unit(benchmark::kMillisecond);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// All three in turn within each iteration, so that a change of load on the machine hits them
// alike, after one untimed round that loads the faces and the emblem. Counters: the medians in
// milliseconds and their ratios; the goals are end/bare at most 3 and end/floor at most 1.2 (wall
// time, which includes the disk; the _cpu ratios count this thread's processor time).
void BM_EndOfTestVersusBarePdf(benchmark::State& state)
{
    NoPrinter printer;
    const QString barePath = workplace().dir.filePath(QStringLiteral("bare.pdf"));
    const QString floorPath = workplace().dir.filePath(QStringLiteral("floor.pdf"));
    std::vector<double> wall[3], cpu[3];
    const auto timed = [&](int which, const auto& work) {
        const double w0 = wallSeconds(), c0 = cpuSeconds();
        const bool ok = work();
        wall[which].push_back(wallSeconds() - w0);
        cpu[which].push_back(cpuSeconds() - c0);
        return ok;
    };
    const auto end = [&] { return run(state, printer); };
    const auto bare = [&] { return barePdf(barePath), true; };
    const auto floor = [&] { return floorPage().paint(floorPath), true; };
    if (!end())
        return;
    bare();
    floor();
    for (auto _ : state) {
        if (!timed(0, end))
            break;
        timed(1, bare);
        timed(2, floor);
    }
    const double endWall = median(wall[0]), bareWall = median(wall[1]), floorWall = median(wall[2]);
    state.counters["end_ms"] = endWall * 1e3;
    state.counters["bare_ms"] = bareWall * 1e3;
    state.counters["floor_ms"] = floorWall * 1e3;
    state.counters["end/bare"] = endWall / bareWall;
    state.counters["end/bare_cpu"] = median(cpu[0]) / median(cpu[1]);
    state.counters["end/floor"] = endWall / floorWall;
    state.counters["end/floor_cpu"] = median(cpu[0]) / median(cpu[2]);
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

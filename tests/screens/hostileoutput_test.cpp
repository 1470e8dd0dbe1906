#include "screensfixture.h"

#include "platform/textrules.h"
#include "screens/backgroundimage.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/testscreen.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <cstdio>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

// Hostile outside things around the outputs, each row through the real screens: what the person
// at the workstation is shown, and that the program goes on (results screen with the verdicts,
// registration back and emptied, nothing torn, nothing written outside its folder).

using namespace kevo;
using namespace kevo::testing;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A real JPEG of 16 x 16 pixels whose frame header (SOF0, or SOF2 when progressive) is made to
// announce width x height.
QByteArray jpegAnnouncing(int width, int height, bool progressive)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    QByteArray bytes = buffer.data();
    const qsizetype sof = bytes.indexOf(QByteArray(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
    EXPECT_GT(sof, 0) << (progressive ? "no SOF2" : "no SOF0");
    if (sof <= 0)
        return bytes;
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

// A field of /proc/self/status, in kB.
long statusKb(const char* field)
{
    for (const QByteArray& line : fileBytes(QStringLiteral("/proc/self/status")).split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts the peak of resident memory (VmHWM) afresh from the present resident memory.
bool resetMemoryPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Every file and folder below a folder, by relative path.
QSet<QString> treeOf(const QString& root)
{
    QSet<QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.insert(QDir(root).relativeFilePath(it.next()));
    return entries;
}

// A tmpfs mounted by the test (root only), unmounted when it goes.
class ScratchMount
{
public:
    ScratchMount() = default;
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount()
    {
        if (!m_dir.isEmpty())
            umount2(m_dir.toLocal8Bit().constData(), MNT_DETACH);
    }

    // Mounts a tmpfs of the given size (e.g. "64k") on dir; the reason when it cannot.
    std::optional<QString> mount(const QString& dir, const QByteArray& size)
    {
        if (geteuid() != 0)
            return QStringLiteral("mounting a scratch file system needs root");
        QDir().mkpath(dir);
        const QByteArray options = "size=" + size + ",mode=0755";
        if (::mount("tmpfs", dir.toLocal8Bit().constData(), "tmpfs", 0, options.constData()) != 0)
            return QStringLiteral("mount -t tmpfs refused: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        m_dir = dir;
        m_size = size;
        return std::nullopt;
    }

    bool remountReadOnly()
    {
        const QByteArray options = "size=" + m_size + ",mode=0755";
        return ::mount("tmpfs", m_dir.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       options.constData()) == 0;
    }

private:
    QString m_dir;
    QByteArray m_size;
};

// Fills a file system until it takes no more bytes.
void fillUp(const QString& path)
{
    QFile filler(path);
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'x');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
}

// What one examinee's cycle gave.
struct Cycle
{
    bool started = false;          // the test screen came
    bool resultsShown = false;     // the results screen came, with every verdict filled in
    bool registrationBack = false; // after closing it: registration shown, entries emptied
    QString sheetPath;
    QString protocolPath;
    int copies = 0; // printed
    QStringList boxes;
};

class HostileOutput : public ScreensTest
{
protected:
    // Pastes text into a field, as Ctrl+V does.
    void paste(const char* field, const QString& text)
    {
        auto* edit = child<QLineEdit>(&registration(), field);
        edit->setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }

    void enter(const QString& serName, const QString& name, const QString& lastName)
    {
        paste("EdSerName", serName);
        paste("EdName", name);
        paste("EdLastName", lastName);
        child<QComboBox>(&registration(), "cbbZvanie")->setCurrentIndex(3);
        typeText(child<QLineEdit>(&registration(), "EdDolzhnost"), QStringLiteral("инспектор"));
    }

    // One examinee from the registration screen to the results screen's close button;
    // duringTest runs while the test screen is on view.
    Cycle takeTest(const QString& serName, const QString& name, const QString& lastName,
                   const std::function<void()>& duringTest = {})
    {
        Cycle cycle;
        m_boxes.shown.clear();
        m_jobs->clear();
        enter(serName, name, lastName);
        pressStart();
        cycle.started = testScreen() != nullptr;
        if (cycle.started) {
            if (duringTest)
                duringTest();
            answerAll([](const QString&, int) { return true; });
            if (ResultsScreen* last = resultsScreen()) {
                cycle.resultsShown = last->isVisible();
                for (const char* verdict : {"lblResultKonst", "lblResultPravoohr", "lblResultOvd",
                                            "lblResultKorrup", "lblResultKodeks"})
                    cycle.resultsShown = cycle.resultsShown &&
                                         !child<QLabel>(last, verdict)->text().isEmpty() &&
                                         !child<QLabel>(last, verdict)->text().startsWith("lbl");
                cycle.sheetPath = last->sheetPath();
                cycle.protocolPath = last->protocolPath();
                QTest::mouseClick(child<QPushButton>(last, "btnClose"), Qt::LeftButton);
            }
            flushReleases();
            cycle.registrationBack = registration().isVisible() && resultsScreen() == nullptr &&
                                     testScreen() == nullptr &&
                                     child<QLineEdit>(&registration(), "EdSerName")->text().isEmpty() &&
                                     !child<QPushButton>(&registration(), "btnStart")->isEnabled();
        }
        for (const RecordingPrinter::Job& job : *m_jobs)
            cycle.copies += job.copies;
        for (const ShownBox& box : m_boxes.shown)
            cycle.boxes << box.text;
        return cycle;
    }

    // The row and what the person was shown, for the record of the run.
    static void tell(const char* row, const Cycle& cycle)
    {
        std::printf("  [%s] %s\n", row,
                    cycle.boxes.isEmpty() ? "no box" : qPrintable(cycle.boxes.join(QStringLiteral(" | "))));
    }

    // Sheet and protocol both failed with a clear message naming the file; the results screen
    // came all the same, the sheet was printed from a copy, and the cycle ended normally.
    void expectWritesFailedAndProgramWentOn(const Cycle& cycle)
    {
        EXPECT_TRUE(cycle.resultsShown);
        EXPECT_TRUE(cycle.registrationBack);
        EXPECT_TRUE(cycle.sheetPath.isEmpty());
        EXPECT_TRUE(cycle.protocolPath.isEmpty());
        EXPECT_EQ(cycle.copies, 2);
        // The register of sittings and the sitting's journal lie in the same output folder: their
        // own messages (the register cannot be used, the row waits in the queue or could not be
        // kept; the journal is incomplete) come besides, the journal's at most once.
        QStringList boxes;
        int journalBoxes = 0;
        for (const QString& box : cycle.boxes) {
            if (box.startsWith(QStringLiteral("Журнал экзамена неполон: ")))
                ++journalBoxes;
            else if (!box.contains(QStringLiteral("register")))
                boxes << box;
        }
        EXPECT_LE(journalBoxes, 1) << cycle.boxes.join('\n').toStdString();
        ASSERT_EQ(boxes.size(), 2) << cycle.boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes[0].startsWith("Не удалось записать файл результата ")) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[1].startsWith("Не удалось записать протокол апелляции ")) << boxes[1].toStdString();
        for (const QString& box : boxes) {
            EXPECT_TRUE(box.contains("ИВАНОВ_ИВАН_ИВАНОВИЧ.")) << box.toStdString();
            EXPECT_FALSE(box.section(QStringLiteral(": "), -1).trimmed().isEmpty()) << "no reason given";
        }
    }

    QString resultDir() const { return m_install.outputDir() + "result/"; }
    QString appelDir() const { return m_install.outputDir() + "appel/"; }
};

} // namespace

TEST_F(HostileOutput, LogoAndTemplateRowsAreToldAndTheSheetIsStillMade)
{
    const QByteArray sampleTemplate = fileBytes(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/kz_report.kvr"));
    ASSERT_FALSE(sampleTemplate.isEmpty());
    // Cut in the middle of the element line that holds [dolzhnost], before its content.
    const qsizetype element = sampleTemplate.indexOf("text 46 70 143 10");
    ASSERT_GT(element, 0);
    const QByteArray truncated = sampleTemplate.left(element + 12);

    struct Row
    {
        const char* what;
        QByteArray logo;   // img/logo.jpg; empty: none
        QByteArray layout; // lang/kz_report.kvr; empty: none
        QStringList shown; // a part of each box, in order (registration screen first); the test is Kazakh
    };
    const QByteArray hugeLogoTemplate = "picture 0 0 50 50 img/logo.jpg\n"
                                        "text 0 60 190 10 \"Arial\" 12 bold left wrap | [FIO]\n";
    const Row rows[] = {
        {"logo.jpg holding text", "this is a letter, not a picture", {}, {"logo.jpg", "logo.jpg"}},
        {"logo.jpg announcing 30000 x 30000 (baseline), also a picture of the template",
         jpegAnnouncing(30000, 30000, false),
         hugeLogoTemplate,
         {"30000", "30000", "тым үлкен"}},
        {"logo.jpg announcing 30000 x 30000 (progressive), also a picture of the template",
         jpegAnnouncing(30000, 30000, true),
         hugeLogoTemplate,
         {"30000", "30000", "тым үлкен"}},
        {"template cut in the middle of a line", {}, truncated, {"kz_report.kvr"}},
        {"template element far off the page",
         {},
         "text 5000 -4000 100 10 \"Arial\" 12 bold left wrap | [FIO]\n"
         "text 0 0 190 10 \"Arial\" 12 bold left wrap | [FIO]\n",
         {"парақтан тыс"}},
    };
    std::printf("What the person sees:\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(m_install.path("img/logo.jpg"));
        QFile::remove(m_install.path("lang/kz_report.kvr"));
        QDir(m_install.outputDir()).removeRecursively();
        if (!row.logo.isEmpty())
            writeFile(m_install.path("img/logo.jpg"), row.logo);
        if (!row.layout.isEmpty())
            writeFile(m_install.path("lang/kz_report.kvr"), row.layout);

        const bool peakReset = resetMemoryPeak();
        const long residentBefore = statusKb("VmRSS:");
        m_boxes.shown.clear();
        makeRegistration();
        QStringList boxes; // the registration screen's first, then the cycle's
        for (const ShownBox& box : m_boxes.shown)
            boxes << box.text;
        Cycle cycle = takeTest("иванов", "иван", "иванович");
        boxes << cycle.boxes;
        cycle.boxes = boxes;
        const long peakGrowthKb = statusKb("VmHWM:") - residentBefore;
        tell(row.what, cycle);
        if (peakReset)
            std::printf("    peak resident memory of the cycle: %ld kB above the start\n", peakGrowthKb);

        EXPECT_TRUE(cycle.resultsShown);
        EXPECT_TRUE(cycle.registrationBack);
        EXPECT_EQ(cycle.copies, 2);
        ASSERT_FALSE(cycle.sheetPath.isEmpty());
        EXPECT_TRUE(fileBytes(cycle.sheetPath).startsWith("%PDF-"));
        EXPECT_FALSE(cycle.protocolPath.isEmpty());
        ASSERT_EQ(boxes.size(), row.shown.size()) << boxes.join('\n').toStdString();
        for (qsizetype i = 0; i < boxes.size(); ++i)
            EXPECT_TRUE(boxes[i].contains(row.shown[i])) << boxes[i].toStdString();
        if (peakReset) {
            // A picture of 30000 x 30000 would take 3.6 GB decoded, 56 MB even at an eighth of
            // its size; refused before decoding, the whole cycle stays well below that.
            EXPECT_LT(peakGrowthKb, 40 * 1024) << "peak resident memory grew by " << peakGrowthKb << " kB";
        }
    }
}

TEST_F(HostileOutput, TypedNamesGiveSafeFilesInTheirFoldersAndTheRepeatCheckFindsThem)
{
    struct Row
    {
        const char* what;
        QString serName, name, lastName; // pasted into the fields
    };
    const Row rows[] = {
        {"path separators", "../../../etc/passwd", "a\\b", "c/d"},
        {"dots", "..", ".", "..."},
        {"device names", "con", "nul", "com1"},
        {"control characters", QStringLiteral("ива\tнов\x01"), QStringLiteral("\x1b[31mиван"),
         QStringLiteral("ивано\x7fвич")},
        {"300 characters", QString(300, QChar(0x0416)), QString(300, QLatin1Char('w')),
         QStringLiteral("ә").repeated(150) + QStringLiteral("ъ").repeated(150)},
        {"only blanks", "   ", QStringLiteral("\u00A0\u2003"), " "},
        {"right-to-left marks", QStringLiteral("\u202Eводирп"), QStringLiteral("иван\u200F"),
         QStringLiteral("\u2066петрович\u2069")},
        {"letters of many alphabets", QStringLiteral("ΐΰŉßﬃ Ελληνικά ქართული Հայերեն"),
         QStringLiteral("עברית العربية हिन्दी"), QStringLiteral("中文名字 日本語 한국어 😀")},
    };
    std::printf("Files made from typed names:\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row on a fresh workstation: typed names of two rows may well give the same safe
        // name, and the register would rightly refuse the second.
        m_program.reset();
        QDir(m_install.outputDir()).removeRecursively();
        QDir().mkpath(resultDir());
        QDir().mkpath(appelDir());
        makeRegistration();
        const QSet<QString> before = treeOf(m_install.programFolder());

        const Cycle cycle = takeTest(row.serName, row.name, row.lastName);
        std::printf("  [%s] %s, %s%s\n", row.what, qPrintable(QFileInfo(cycle.sheetPath).fileName()),
                    qPrintable(QFileInfo(cycle.protocolPath).fileName()),
                    cycle.boxes.isEmpty() ? "" : qPrintable(" | " + cycle.boxes.join(" | ")));
        EXPECT_TRUE(cycle.started);
        EXPECT_TRUE(cycle.resultsShown);
        EXPECT_TRUE(cycle.registrationBack);
        EXPECT_TRUE(cycle.boxes.isEmpty()) << cycle.boxes.join('\n').toStdString();
        EXPECT_EQ(cycle.copies, 2);

        // Exactly the two files, each directly in its folder, under one safe name.
        ASSERT_FALSE(cycle.sheetPath.isEmpty());
        ASSERT_FALSE(cycle.protocolPath.isEmpty());
        const QFileInfo sheet(cycle.sheetPath);
        const QFileInfo protocol(cycle.protocolPath);
        EXPECT_EQ(sheet.canonicalPath(), QDir(resultDir()).canonicalPath());
        EXPECT_EQ(protocol.canonicalPath(), QDir(appelDir()).canonicalPath());
        EXPECT_TRUE(sheet.isFile());
        EXPECT_TRUE(protocol.isFile());
        EXPECT_TRUE(sheet.fileName().endsWith(".PDF"));
        EXPECT_EQ(protocol.completeBaseName(), sheet.completeBaseName());
        EXPECT_LE(sheet.fileName().toUtf8().size(), 255);
        for (QChar c : sheet.fileName())
            EXPECT_FALSE(c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                         QStringLiteral("/\\:*?\"<>|").contains(c))
                << "character U+" << std::hex << int(c.unicode());
        QSet<QString> added = treeOf(m_install.programFolder()) - before;
        // Besides the sitting's journal, under its own name.
        for (auto it = added.begin(); it != added.end();)
            it = it->startsWith(QStringLiteral("out/journal")) ? added.erase(it) : std::next(it);
        EXPECT_EQ(added,
                  (QSet<QString>{QDir(m_install.programFolder()).relativeFilePath(cycle.sheetPath),
                                 QDir(m_install.programFolder()).relativeFilePath(cycle.protocolPath)}));
        EXPECT_TRUE(fileBytes(cycle.sheetPath).startsWith("%PDF-"));

        // The same typed name a second time is refused.
        m_boxes.shown.clear();
        enter(row.serName, row.name, row.lastName);
        pressStart();
        EXPECT_EQ(testScreen(), nullptr);
        ASSERT_EQ(m_boxes.shown.size(), 1);
        EXPECT_EQ(m_boxes.shown[0].text, "Вы уже сдавали экзамен!!!");
        for (const char* field : {"EdSerName", "EdName", "EdLastName"})
            child<QLineEdit>(&registration(), field)->clear();
    }
}

TEST_F(HostileOutput, OutputFolderThatCannotTakeTheFilesIsToldAndTheResultsStillShown)
{
    struct Row
    {
        const char* what;
        const char* dir; // the language file's "dir"; "@" stands for the scratch folder
        std::function<void(const QString& outputDir)> prepare;
    };
    const Row rows[] = {
        {"a file where the output folder should be", "@/out/",
         [](const QString& out) { writeFile(out.chopped(1), "a file, not a folder"); }},
        {"result and appel are files", "@/out/",
         [](const QString& out) {
             writeFile(out + "result", "a file, not a folder");
             writeFile(out + "appel", "a file, not a folder");
         }},
        {"a folder that cannot exist (under /proc)", "/proc/kevo-no-such-folder/out/", {}},
        {"a folder below a file", "@/lang/lang.ini/out/", {}},
    };
    std::printf("What the person sees:\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(m_install.outputDir().chopped(1));
        QDir(m_install.outputDir()).removeRecursively();
        const QString dir = QString::fromUtf8(row.dir).replace("@", QDir(m_install.programFolder()).path());
        writeFile(m_install.path("lang/lang.ini"),
                  (standardSections() + "\n[dir]\ndir=" + dir + "\n").toUtf8());
        if (row.prepare)
            row.prepare(m_install.outputDir());

        makeRegistration();
        const Cycle cycle = takeTest("иванов", "иван", "иванович");
        tell(row.what, cycle);
        EXPECT_TRUE(cycle.started);
        expectWritesFailedAndProgramWentOn(cycle);
    }
    m_install.writeLanguageFile(standardSections());
}

TEST_F(HostileOutput, ReadOnlyOrFullOutputFolderKeepsEarlierFilesWhole)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a read-only or full file system is mounted for the test, which needs root";
    struct Row
    {
        const char* what;
        bool readOnly; // else full
    };
    std::printf("What the person sees:\n");
    for (const Row row : {Row{"read-only file system (tmpfs remounted read-only)", true},
                          Row{"full file system (tmpfs of 64 KB, filled up)", false}}) {
        SCOPED_TRACE(row.what);
        QDir(m_install.outputDir()).removeRecursively();
        ScratchMount mount;
        if (const std::optional<QString> reason = mount.mount(m_install.outputDir(), "64k"))
            GTEST_SKIP() << reason->toStdString();
        // An earlier protocol of the same name (a sheet would refuse the test).
        const QByteArray earlier = "earlier protocol\r\n";
        writeFile(appelDir() + examineeFileName("ИВАНОВ", "ИВАН", "ИВАНОВИЧ", ".txt"), earlier);
        QDir().mkpath(resultDir());
        if (row.readOnly)
            ASSERT_TRUE(mount.remountReadOnly()) << strerror(errno);
        else
            fillUp(m_install.outputDir() + "filler");
        const QSet<QString> before = treeOf(m_install.outputDir());

        makeRegistration();
        const Cycle cycle = takeTest("иванов", "иван", "иванович");
        tell(row.what, cycle);
        EXPECT_TRUE(cycle.started);
        expectWritesFailedAndProgramWentOn(cycle);
        // The cause in words (the built-in ones: the scratch language file has none), the
        // system's text after them: for the sheet, the protocol, and (full) the journal and the
        // register's queue; never the system's text alone.
        const QString cause =
            row.readOnly ? QStringLiteral("диск только для чтения — укажите папку на диске, доступном "
                                          "для записи (")
                         : QStringLiteral("диск заполнен — освободите место на диске (");
        const QString all = cycle.boxes.join('\n');
        EXPECT_TRUE(all.contains("файл результата " + resultDir() +
                                 examineeFileName("ИВАНОВ", "ИВАН", "ИВАНОВИЧ", ".pdf") + ": " + cause))
            << all.toStdString();
        EXPECT_TRUE(all.contains("протокол апелляции " + appelDir() +
                                 examineeFileName("ИВАНОВ", "ИВАН", "ИВАНОВИЧ", ".txt") + ": " + cause))
            << all.toStdString();
        for (const QString& line : all.split('\n'))
            EXPECT_FALSE(line.startsWith(row.readOnly ? "Read-only" : "No space")) << all.toStdString();
        EXPECT_EQ(fileBytes(appelDir() + examineeFileName("ИВАНОВ", "ИВАН", "ИВАНОВИЧ", ".txt")), earlier);
        // Besides what was there, only the register of sittings and its queue folder, which the
        // program makes at start when the file system lets it, and the sitting's journal as far
        // as it could be written.
        QSet<QString> after = treeOf(m_install.outputDir());
        after.removeIf([](const QString& entry) {
            return entry.startsWith(QStringLiteral("register")) || entry.startsWith(QStringLiteral("journal"));
        });
        EXPECT_EQ(after, before) << "something was left behind";
        m_program.reset();
    }
}

TEST_F(HostileOutput, LeftoverOfAnInterruptedWriteIsNoSheet)
{
    // What a replacement interrupted on a file system without unnamed temporary files leaves:
    // the sheet's name with a random suffix.
    const QString sheetName = examineeFileName("ИВАНОВ", "ИВАН", "ИВАНОВИЧ", ".pdf");
    writeFile(resultDir() + sheetName + ".aB3xYz", "%PDF-1.4 half a sheet");
    makeRegistration();
    const Cycle cycle = takeTest("иванов", "иван", "иванович");
    EXPECT_TRUE(cycle.started) << cycle.boxes.join('\n').toStdString();
    EXPECT_TRUE(cycle.resultsShown);
    EXPECT_EQ(cycle.sheetPath, resultDir() + sheetName);
    EXPECT_EQ(fileBytes(resultDir() + sheetName + ".aB3xYz"), "%PDF-1.4 half a sheet");
}

TEST_F(HostileOutput, LinksPlantedUnderTheFileNamesAreReplacedNotWrittenThrough)
{
    // While the examinee answers, someone puts links where the sheet and the protocol will go:
    // one to the program's own language file, one to a file that does not exist yet.
    const QString languageFile = m_install.path("lang/lang.ini");
    const QByteArray languageText = fileBytes(languageFile);
    const QString elsewhere = m_install.path("elsewhere.pdf");
    const QString sheet = resultDir() + examineeFileName("ИВАНОВ", "ИВАН", "ИВАНОВИЧ", ".pdf");
    const QString protocol = appelDir() + examineeFileName("ИВАНОВ", "ИВАН", "ИВАНОВИЧ", ".txt");
    makeRegistration();
    const Cycle cycle = takeTest("иванов", "иван", "иванович", [&] {
        ASSERT_TRUE(QFile::link(elsewhere, sheet));
        ASSERT_TRUE(QFile::link(languageFile, protocol));
    });

    EXPECT_TRUE(cycle.resultsShown);
    EXPECT_TRUE(cycle.registrationBack);
    EXPECT_TRUE(cycle.boxes.isEmpty()) << cycle.boxes.join('\n').toStdString();
    EXPECT_EQ(fileBytes(languageFile), languageText) << "the language file was written over";
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "the sheet went outside its folder";
    for (const QString& path : {sheet, protocol}) {
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    EXPECT_TRUE(fileBytes(sheet).startsWith("%PDF-"));
    EXPECT_TRUE(fileBytes(protocol).startsWith("/\\"));
}

using ScreensOfADay = ScreensTest;

// The style caches every button picture it paints under that picture's identity: pictures drawn
// anew for every screen would fill the application's picture cache examinee after examinee.
TEST_F(ScreensOfADay, EveryNewScreenShowsTheSameButtonPictures)
{
    makeRegistration();
    QList<qint64> pictures[2];
    for (int examinee = 0; examinee < 2; ++examinee) {
        fillIn(QStringLiteral("иванов%1").arg(examinee), "иван", "иванович", 0, "инспектор");
        pressStart();
        ASSERT_NE(testScreen(), nullptr);
        for (const char* button : {"btnNext", "btnPrev", "BitBtn1"})
            pictures[examinee] << child<QPushButton>(testScreen(), button)->icon().cacheKey();
        answerAll([](const QString&, int) { return true; });
        ASSERT_NE(resultsScreen(), nullptr);
        pictures[examinee] << child<QPushButton>(resultsScreen(), "btnClose")->icon().cacheKey();
        QTest::mouseClick(child<QPushButton>(resultsScreen(), "btnClose"), Qt::LeftButton);
        flushReleases();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

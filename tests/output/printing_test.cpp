/*
 * Runs the end of a test, result sheet and appeal protocol together, against a private print
 * server and looks at what reaches its queue. The fixture starts one server for all its tests and
 * gives each a fresh queue; finishTest then produces both documents, and the tests compare the
 * server's job list before and after. If the server cannot start, the fixture's tests are skipped.
 * The last test stands apart: it points CUPS at a socket path that does not exist.
 */
#include "privatecupsd.h"
#include "outputfakes.h"
#include "sheetfixture.h"

#include "output/appealprotocol.h"
#include "output/outputdir.h"
#include "platform/printer.h"

#include <QFileInfo>
#include <cups/cups.h>
#include <functional>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

// The expected messages below spell this name out, so the two must change together.
const QString kQueue = QStringLiteral("kevo-pdf");

// The end of a test as the results screen runs it, printing to the system's default printer.
struct EndOfTest
{
    SheetOutcome sheet;
    QString protocolPath;
};

// Makes its printer on each call, so a caller has to prepare the queue and the default printer
// first. The protocol is written whatever the sheet's outcome was, which lets the tests show that
// a printing failure does not hold it back.
EndOfTest finishTest(const ScratchInstall& install)
{
    const LanguageFile file(install.langIni());
    const std::unique_ptr<Printer> printer = makeSystemPrinter();
    EndOfTest out;
    out.sheet = produceResultSheet(sampleSheetData(), install.programFolder(), install.outputDir(), "kz",
                                   file, *printer);
    ExamRecord record;
    record.language = "kz";
    record.examinee = Examinee::fromEntries(u"ӘБІЛҚАЙЫРОВ", u"ҮМІТ", u"ҒАЛЫМҰЛЫ", u"ИНСПЕКТОР", "МАЙОР", 11);
    record.date = QDate(2026, 3, 7);
    out.protocolPath = writeAppealProtocol(protocolLines(record, file), install.outputDir(), record.examinee);
    return out;
}

class Printing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A null server after this function means that the start failed; SetUp tests for it and
        // reports skipReason.
        server = new PrivateCupsd;
        if (!server->start(&skipReason)) {
            delete server;
            server = nullptr;
        }
    }

    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Every test starts with one fresh cups-pdf queue, the default one unless it says otherwise.
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the lines below never use a null server.
        if (!server)
            GTEST_SKIP() << skipReason.toStdString();
        // Removing the queue before adding it drops what an earlier test or case did to it, such
        // as stopping it. The first time there is nothing to remove, so no result is checked here.
        server->removeQueue(kQueue);
        QString error;
        ASSERT_TRUE(server->addPdfQueue(kQueue, &error)) << error.toStdString();
    }

    void makeDefault()
    {
        QString error;
        ASSERT_TRUE(server->makeDefault(kQueue, &error)) << error.toStdString();
    }

    static PrivateCupsd* server;
    static QString skipReason;
    // Unlike the server, this is new for each test, though the cases of one test share it.
    ScratchInstall install;
};

PrivateCupsd* Printing::server = nullptr;
QString Printing::skipReason;

} // namespace

TEST_F(Printing, SheetGoesToTheDefaultQueueAsOneJobOfTwoCopiesThatCompletes)
{
    makeDefault();
    // The server outlives single tests and may already list jobs, so only the growth of the list
    // is compared.
    const std::vector<PrivateCupsd::Job> before = server->jobs();
    const EndOfTest done = finishTest(install);
    EXPECT_TRUE(done.sheet.messages.isEmpty()) << done.sheet.messages.join('\n').toStdString();
    EXPECT_TRUE(done.sheet.pdfWritten);
    EXPECT_TRUE(done.sheet.printed);

    const std::vector<PrivateCupsd::Job> after = server->jobs();
    ASSERT_EQ(after.size(), before.size() + 1);
    // Takes the newest job to be the last in the list.
    const PrivateCupsd::Job& job = after.back();
    EXPECT_EQ(job.printer, kQueue);
    EXPECT_EQ(job.copies, 2);
    EXPECT_EQ(job.name, QFileInfo(done.sheet.pdfPath).fileName());
    // An accepted job may still fail in the queue, so the test waits for its final state; a
    // cancelled or aborted job also ends, but not as IPP_JSTATE_COMPLETED.
    const std::optional<PrivateCupsd::Job> finished = server->waitUntilFinished(job.id, 120);
    ASSERT_TRUE(finished.has_value()) << "the job did not finish\n" << server->logTail().toStdString();
    EXPECT_EQ(finished->state, IPP_JSTATE_COMPLETED) << server->logTail().toStdString();
}

TEST_F(Printing, UnusableDefaultPrinterIsReportedWhileSheetAndProtocolAreWritten)
{
    // Each prepare puts the fresh queue into one unusable state. The last has nothing to do,
    // because SetUp adds the queue without making it the default.
    const struct
    {
        const char* name;
        std::function<bool(PrivateCupsd&, QString*)> prepare;
        QString message;
    } cases[] = {
        {"queue refuses jobs",
         [](PrivateCupsd& s, QString* e) { return s.makeDefault(kQueue, e) && s.rejectJobs(kQueue, e); },
         "Принтер kevo-pdf не принимает задания"},
        {"queue stopped",
         [](PrivateCupsd& s, QString* e) { return s.makeDefault(kQueue, e) && s.stopQueue(kQueue, e); },
         "Принтер kevo-pdf остановлен (paper jam): лист результата не напечатан"},
        {"no default printer", [](PrivateCupsd&, QString*) { return true; },
         "Нет принтера по умолчанию: лист результата не напечатан"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has run SetUp once for the whole test; calling it again gives each case a
        // queue free of the previous case's state.
        SetUp();
        QString error;
        ASSERT_TRUE(c.prepare(*server, &error)) << error.toStdString();
        const size_t jobsBefore = server->jobs().size();
        const EndOfTest done = finishTest(install);
        EXPECT_FALSE(done.sheet.printed);
        ASSERT_EQ(done.sheet.messages.size(), 1);
        // Only the beginning is compared, as a message may go on with further details.
        EXPECT_TRUE(done.sheet.messages[0].startsWith(c.message)) << done.sheet.messages[0].toStdString();
        EXPECT_TRUE(done.sheet.pdfWritten);
        EXPECT_GT(QFileInfo(done.sheet.pdfPath).size(), 0);
        EXPECT_GT(QFileInfo(done.protocolPath).size(), 0);
        EXPECT_EQ(server->jobs().size(), jobsBefore) << "a job was sent all the same";
    }
}

// Uses no fixture, so it runs even where the private server cannot start.
TEST(PrintService, UnreachableServiceIsReported)
{
    QTemporaryDir dir;
    const QByteArray socket = dir.filePath("no-such.sock").toUtf8();
    const QByteArray saved = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket);
    cupsSetServer(socket.constData());
    ScratchInstall::writeFile(dir.filePath("sheet.pdf"), "%PDF-1.4\n%%EOF\n");
    const PrintOutcome out = makeSystemPrinter()->printPdf(dir.filePath("sheet.pdf"), 2, "sheet.pdf");
    // qgetenv gives an empty array for an unset variable, so empty means that the variable is
    // removed again.
    if (saved.isEmpty())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", saved);
    // Null drops the server name set above; without this, later CUPS calls on this thread would
    // keep using the missing socket.
    cupsSetServer(nullptr);
    EXPECT_FALSE(out.accepted);
    EXPECT_EQ(out.message,
              "Служба печати " + QString::fromUtf8(socket) + " недоступна: лист результата не напечатан");
}

/*
 * Checks the wording of messages shown at the workstation, in Kazakh and Russian. The first test
 * turns hand-made print outcomes into text through printProblemText, once with the sample language
 * file and once with an empty text source that forces the built-in wording. The second reads the
 * sample file directly and compares the two languages key by key.
 */
#include "localisation/languagefile.h"
#include "output/printmessages.h"
#include "outputfakes.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

// KEVO_SOURCE_DIR must be defined as a string literal, since it is joined to the rest of the path
// at compile time.
const QString kSampleLanguageFile = QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini");

// Builds the outcome of a failed print. The message is a marker that no expected text contains, so
// a case fails if printProblemText merely passes it on instead of wording the problem.
PrintOutcome refused(PrintProblem problem, const QString& printer = {}, const QString& detail = {})
{
    PrintOutcome out;
    out.problem = problem;
    out.printer = printer;
    out.detail = detail;
    out.message = QStringLiteral("built-in");
    return out;
}

} // namespace

TEST(PrintMessages, EachProblemIsWordedInTheTestsLanguageWithPrinterAndDetail)
{
    const LanguageFile sample(kSampleLanguageFile);
    // Holds no texts, so each lookup returns the default it was given.
    const MapTextSource none;
    // The pairs of cases show how the parts are used. PrinterStopped has its reason in brackets,
    // and without a reason the brackets vanish too. The detail "%1 job refused" has to come out
    // unchanged, not be taken for a place to fill. For FileUnreadable, "Permission denied" gains
    // advice in the chosen language while the system's own words stay in brackets, and the path
    // comes from the second argument.
    const struct
    {
        PrintOutcome printed;
        const char* kazakh;
        // Expected twice: from the sample file for "ru", and from the built-in texts when the
        // source is empty. The two wordings therefore have to stay identical; changing one alone
        // fails the test.
        const char* russianBuiltIn;
    } cases[] = {
        {refused(PrintProblem::NoDefaultPrinter), "Әдепкі принтер жоқ: нәтиже парағы басылмады",
         "Нет принтера по умолчанию: лист результата не напечатан"},
        {refused(PrintProblem::PrinterStopped, "pdf", "paused by the supervisor"),
         "pdf принтері тоқтатылған (paused by the supervisor): нәтиже парағы басылмады",
         "Принтер pdf остановлен (paused by the supervisor): лист результата не напечатан"},
        {refused(PrintProblem::PrinterStopped, "pdf"), "pdf принтері тоқтатылған: нәтиже парағы басылмады",
         "Принтер pdf остановлен: лист результата не напечатан"},
        {refused(PrintProblem::NotAccepting, "pdf"),
         "pdf принтері тапсырмаларды қабылдамайды: нәтиже парағы басылмады",
         "Принтер pdf не принимает задания: лист результата не напечатан"},
        {refused(PrintProblem::ServiceUnavailable, "/run/cups/cups.sock"),
         "/run/cups/cups.sock баспа қызметі қолжетімсіз: нәтиже парағы басылмады",
         "Служба печати /run/cups/cups.sock недоступна: лист результата не напечатан"},
        {refused(PrintProblem::Refused, "pdf", "%1 job refused"),
         "pdf принтері басудан бас тартты: %1 job refused", "Принтер pdf отказал в печати: %1 job refused"},
        {refused(PrintProblem::FileUnreadable, {}, "Permission denied"),
         "Нәтиже парағы басылмады: /t/S.PDF файлы оқылмады: қол жеткізу құқығы жоқ — жұмыс орнының есептік "
         "жазбасына осы қалтаға немесе файлға құқық беріңіз (Permission denied)",
         "Лист результата не напечатан: файл /t/S.PDF не прочитан: нет прав доступа — дайте учётной записи "
         "рабочего места права на эту папку или файл (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.russianBuiltIn);
        EXPECT_EQ(printProblemText(c.printed, "/t/S.PDF", sample, "kz"), QString::fromUtf8(c.kazakh));
        EXPECT_EQ(printProblemText(c.printed, "/t/S.PDF", sample, "ru"), QString::fromUtf8(c.russianBuiltIn));
        // Kazakh is asked for but the source has no texts, so the built-in Russian is the
        // fallback.
        EXPECT_EQ(printProblemText(c.printed, "/t/S.PDF", none, "kz"), QString::fromUtf8(c.russianBuiltIn));
    }
    // A printer that names no kind of problem keeps its own words.
    PrintOutcome own;
    // The problem is left at its default value here, and the message must come back as it is even
    // though Kazakh is asked for.
    own.message = QStringLiteral("Принтер занят");
    EXPECT_EQ(printProblemText(own, "/t/S.PDF", sample, "kz"), "Принтер занят");
}

TEST(PrintMessages, SampleLanguageFileWordsEveryWorkstationMessageInBothLanguages)
{
    const LanguageFile sample(kSampleLanguageFile);
    // Matches a percent sign and one digit, such as %1.
    const QRegularExpression placeholder(QStringLiteral("%\\d"));
    // Collects the places of a text in sorted order, because translations may put them in a
    // different order: "%2 ... %1" and "%1 ... %2" both give %1, %2. Repeats are kept, so using %1
    // twice differs from using it once.
    const auto placeholders = [&](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& m : placeholder.globalMatch(text))
            found << m.captured();
        found.sort();
        return found;
    };
    // This list is kept by hand: a new message is checked only once its key is added here.
    const char* const keys[] = {"bankShort",
                                "sheetNotWritten",
                                "sheetNotMade",
                                "protocolNotWritten",
                                "printNoCopy",
                                "printFileUnreadable",
                                "printServiceUnavailable",
                                "printNoDefault",
                                "printUnavailable",
                                "printStopped",
                                "printNotAccepting",
                                "printRefused",
                                "printFailed",
                                "journalIncomplete",
                                "supervisorTitle",
                                "supervisorInfo",
                                "supervisorPassword",
                                "supervisorConfirm",
                                "supervisorResume",
                                "supervisorFinish",
                                "supervisorWrongPassword",
                                "supervisorLater",
                                "supervisorBroken",
                                "appelInterruption",
                                "appelJournalBroken",
                                "interruptionResumed",
                                "interruptionFinished",
                                "interruptionConfirmed",
                                "sheetInterruptions",
                                "sheetJournalBroken",
                                "adminPasswordNew",
                                "adminPasswordAgain",
                                "adminPasswordMissing",
                                "adminPasswordsDiffer",
                                "adminPasswordEmpty",
                                "adminPasswordNotWritten",
                                "adminPasswordSet"};
    for (const char* key : keys) {
        // The empty default makes an absent key look like an empty text, so the checks below catch
        // both.
        const QString kz = sample.ReadString("kz", QLatin1String(key), QString());
        const QString ru = sample.ReadString("ru", QLatin1String(key), QString());
        EXPECT_FALSE(kz.isEmpty()) << key;
        EXPECT_FALSE(ru.isEmpty()) << key;
        // Equal texts would mean that one language was copied into the other without translation.
        EXPECT_NE(kz, ru) << key;
        // Both languages must offer the same places, or a value would have nowhere to go in one of
        // them.
        EXPECT_EQ(placeholders(kz), placeholders(ru)) << key;
    }
}

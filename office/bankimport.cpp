/*
 * Brings the questions of an exchange file into the open banks in two steps. readImport opens and
 * previews the file, finds the bank each question would go to and judges duplicates against that
 * bank. addImported later takes the indexes chosen from that result and hands the questions to the
 * document, grouped by bank. Between the two the document must keep the same banks in the same
 * order, because BankImport holds bare bank indexes.
 */
#include "office/bankimport.h"

#include "core/questionbank.h"
#include "exchange/importwording.h"
#include "office/bankdocument.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>

namespace kevo {

namespace {

// Where the document has no language file: every text its built-in Russian one.
class BuiltInTexts : public TextSource
{
public:
    QString ReadString(const QString&, const QString&, const QString& defaultValue) const override
    {
        return defaultValue;
    }
};

const TextSource& textsOf(const BankDocument& document)
{
    static const BuiltInTexts builtIn;
    return document.texts() ? *document.texts() : builtIn;
}

QSet<QString> questionSet(const BankDocument& document, int bank)
{
    QSet<QString> out;
    // This set and the lookup in readImport both pass the text through oneLine, so the two sides
    // are compared in the same form.
    for (const QString& line : questionLinesOf(document.bank(bank).bank.lines()))
        out.insert(oneLine(line));
    return out;
}

} // namespace

bool BankImport::choosable(int question) const
{
    // The range is tested before questions is indexed; banks is read with a default of -1, so a
    // question without an entry there counts as having no bank.
    return question >= 0 && question < found() && !preview.result.questions[question].refused() &&
           banks.value(question, -1) >= 0;
}

bool BankImport::chosenByDefault(int question) const
{
    return choosable(question) && !preview.result.questions[question].duplicate();
}

BankImport readImport(const BankDocument& document, const QString& path, int bank,
                      const TextSource* categoryMap)
{
    BankImport import;
    import.path = path;
    const TextSource& texts = textsOf(document);
    QFile file(path);
    if (const QString problem = openRegularFile(file, path); !problem.isEmpty()) {
        import.preview.result = ReadResult::failedWith(QStringLiteral("importUnreadable"), {problem});
        import.failure = failureWording(import.preview.result, texts, document.language());
        return import;
    }
    const QByteArray bytes = file.readAll();

    const OpenBank& target = document.bank(bank);
    ImportRequest request;
    request.fileName = path;
    request.subject = target.category;
    request.categoryMap = categoryMap;
    request.target.language = target.language;
    request.target.bankQuestions = questionLinesOf(target.bank.lines());
    import.preview = previewImport(bytes, request);
    if (import.preview.result.failed()) {
        import.failure = failureWording(import.preview.result, texts, document.language());
        return import;
    }

    // Each question to the bank of its subject in the chosen bank's language; one that goes to
    // another bank is a duplicate by that bank's questions, not by the chosen one's.
    QHash<int, QSet<QString>> otherBanks;
    for (qsizetype i = 0; i < import.preview.result.questions.size(); ++i) {
        const Category* subject = import.preview.subjects.value(i);
        // The index is appended for each question, -1 included, before the loop can go on to the
        // next, so the positions in banks stay those of questions.
        const int to = subject ? document.bankIndex(target.language, subject->id) : -1;
        import.banks << to;
        if (to < 0 || to == bank)
            continue;
        if (!otherBanks.contains(to))
            otherBanks.insert(to, questionSet(document, to));
        ExchangeQuestion& q = import.preview.result.questions[i];
        // A text that stands in the chosen bank 3 but not in its own bank 5 loses its
        // DuplicateInBank finding here and gets no new one.
        q.findings.removeIf([](const ImportFinding& f) { return f.note == ImportNote::DuplicateInBank; });
        if (otherBanks[to].contains(oneLine(q.text)))
            q.findings << ImportFinding{ImportNote::DuplicateInBank, QString()};
    }
    return import;
}

bool addImported(BankDocument& document, const BankImport& import, const QList<int>& chosen)
{
    // The map orders the additions by bank index, while each list keeps the order of chosen. With
    // questions 0 and 4 going to bank 1 and question 2 to bank 0, chosen {4, 0, 2} gives bank 0
    // {2} and bank 1 {4, 0}.
    QMap<int, QList<ExchangeQuestion>> byBank;
    for (int i : chosen) {
        if (import.choosable(i))
            byBank[import.banks[i]] << import.preview.result.questions[i];
    }
    QList<std::pair<int, QList<Bank::Question>>> additions;
    for (auto it = byBank.cbegin(); it != byBank.cend(); ++it) {
        const Bank made = Bank::parse(bankSourceLines(it.value(), *document.bank(it.key()).category));
        additions.append({it.key(), made.questions});
    }
    return !additions.isEmpty() && document.addQuestions(additions);
}

QString importPlaceText(const BankDocument& document, const SourcePlace& place)
{
    return placeWording(place, textsOf(document), document.language());
}

QString importFindingText(const BankDocument& document, const ImportFinding& finding)
{
    return findingWording(finding, textsOf(document), document.language());
}

} // namespace kevo

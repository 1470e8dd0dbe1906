/*
 * Puts findings, places and failures into words for the reader. Each message has a key looked up
 * under the chosen language and a built-in Russian text used when that lookup finds nothing; the
 * values are filled in afterwards, so a translation can place %1 where its grammar needs it.
 * Values that are codes are worded first and then inserted into the outer message. The keys must
 * stay in step with those the readers report and those in the language file.
 */
#include "exchange/importwording.h"

#include <QHash>

namespace kevo {
namespace {

// Holds bare pointers and owns nothing, so both must point to string literals, as they do
// throughout this code. That is what makes it cheap to return by value.
struct Wording
{
    const char* key;
    const char* russian;
};

QString text(const TextSource& texts, const QString& language, const Wording& w, const QStringList& values = {})
{
    // The key is plain ASCII, while the fallback holds Cyrillic and has to be decoded as UTF-8.
    // The language serves as the section name in the lookup.
    return fillIn(texts.ReadString(language, QString::fromLatin1(w.key), QString::fromUtf8(w.russian)), values);
}

Wording noteWording(ImportNote note)
{
    // There is no default label, so a compiler that checks enum switches can point out a note
    // without a wording. The return after the switch catches a value outside the cases.
    switch (note) {
    case ImportNote::TooManyAnswers: return {"importTooManyAnswers", "ответов %1, в вопросе банка их не больше пяти"};
    case ImportNote::TooFewAnswers: return {"importTooFewAnswers", "ответов %1, в вопросе банка их не меньше двух"};
    case ImportNote::NoRightAnswer: return {"importNoRightAnswer", "не отмечен правильный ответ"};
    case ImportNote::SeveralRightAnswers:
        return {"importSeveralRightAnswers", "отмечено правильных ответов: %1, в вопросе банка он один"};
    case ImportNote::OtherType: return {"importOtherType", "вопрос другого типа (%1), банк принимает только выбор одного ответа"};
    case ImportNote::EmptyQuestion: return {"importEmptyQuestion", "нет текста вопроса"};
    case ImportNote::TagInText: return {"importTagInText", "в тексте стоит метка предмета %1, она сломала бы банк"};
    // Here %1 is the piece of text that could not be read, such as the start of a stray line, or
    // "\/" where a block was never closed.
    case ImportNote::Unparsed: return {"importUnparsed", "не удалось прочитать: «%1»"};
    case ImportNote::PictureLeftOut: return {"importPictureLeftOut", "рисунок не перенесён: вопрос банка — только текст"};
    case ImportNote::FormulaLeftOut: return {"importFormulaLeftOut", "формула не перенесена как формула: проверьте текст"};
    case ImportNote::MarkupRemoved: return {"importMarkupRemoved", "оформление текста (выделение, таблицы, ссылки) снято"};
    case ImportNote::LineBreakJoined: return {"importLineBreakJoined", "переносы строк заменены пробелами"};
    case ImportNote::OtherLanguage: return {"importOtherLanguage", "текст на другом языке (%1)"};
    case ImportNote::DuplicateInFile: return {"importDuplicateInFile", "повтор: тот же вопрос уже есть в файле (%1)"};
    case ImportNote::DuplicateInBank: return {"importDuplicateInBank", "повтор: этот вопрос уже есть в банке"};
    }
    return {"importUnparsed", "не удалось прочитать: «%1»"};
}

} // namespace

QString placeWording(const SourcePlace& place, const TextSource& texts, const QString& language)
{
    // A place is stored as a bare string with its unit beside it: "12" with the unit Line becomes
    // "строка 12". Without a matching unit the bare string is returned.
    switch (place.unit) {
    case SourcePlace::Unit::Line: return text(texts, language, {"importPlaceLine", "строка %1"}, {place.at});
    case SourcePlace::Unit::Paragraph: return text(texts, language, {"importPlaceParagraph", "абзац %1"}, {place.at});
    case SourcePlace::Unit::Cell: return text(texts, language, {"importPlaceCell", "ячейка %1"}, {place.at});
    case SourcePlace::Unit::Item: return text(texts, language, {"importPlaceItem", "часть %1"}, {place.at});
    }
    return place.at;
}

QString findingWording(const ImportFinding& finding, const TextSource& texts, const QString& language)
{
    // The stored value is a code and not yet text for a reader. For OtherLanguage "kz" is first
    // turned into "казахский", and the built-in message then reads "текст на другом языке
    // (казахский)".
    QString value = finding.value;
    if (finding.note == ImportNote::OtherLanguage)
        value = value == QLatin1String("kz") ? text(texts, language, {"importLanguageKz", "казахский"})
                                             : text(texts, language, {"importLanguageRu", "русский"});
    if (finding.note == ImportNote::DuplicateInFile)
        value = text(texts, language, {"importPlaceLine", "строка %1"}, {value});
    // Messages without %1, such as the one for a missing right answer, simply have no spot for the
    // value.
    return text(texts, language, noteWording(finding.note), {value});
}

QString failureWording(const ReadResult& result, const TextSource& texts, const QString& language)
{
    // Built once, on the first call. The keys are the strings given to ReadResult::failedWith, so
    // a new failure needs an entry here to have a Russian fallback.
    static const QHash<QString, const char*> russian{
        {QStringLiteral("importNotZip"), "файл не является документом Office (не zip-пакет) или повреждён"},
        {QStringLiteral("importZipTooLarge"),
         "пакет распаковывается в слишком большой объём (%1): он не принят, чтобы не заполнить память"},
        {QStringLiteral("importZipUnsafeName"), "в пакете часть с недопустимым именем «%1»: пакет не принят"},
        {QStringLiteral("importNoPart"), "в пакете нет части %1"},
        {QStringLiteral("importNoSheet"), "в книге нет листа «%1» (листы: %2)"},
        {QStringLiteral("importXmlDamaged"), "XML повреждён: %1"},
        {QStringLiteral("importNotFormat"), "это не файл формата %1"},
        {QStringLiteral("importNotDecoded"), "банк не раскодирован: %1"},
        {QStringLiteral("importNul"), "в тексте нулевые байты: это не текстовый файл"},
        {QStringLiteral("importUnclosedQuote"), "кавычка не закрыта до конца файла"},
        {QStringLiteral("importUnknownFormat"), "формат файла не распознан; укажите его (%1)"},
        {QStringLiteral("importUnreadable"), "файл не читается: %1"},
        {QStringLiteral("importNothingFound"), "в файле не найдено ни одного вопроса"},
    };
    // For a key found in neither the language file nor this table, the pattern is "%1" alone, so
    // the failure's first value becomes the message and some detail still reaches the reader.
    QString message = fillIn(texts.ReadString(language, result.failure,
                                              QString::fromUtf8(russian.value(result.failure, "%1"))),
                             result.failureValues);
    if (!result.failurePlace.at.isEmpty())
        message = placeWording(result.failurePlace, texts, language) + QStringLiteral(": ") + message;
    return message;
}

} // namespace kevo

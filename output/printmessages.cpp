/*
 * Chooses the sentence that tells the user why the result sheet was not printed. The problem code
 * selects a language file key with a built-in Russian phrase, whose places are filled from the
 * print outcome. Without a matching code, the outcome's own message is used, then a general
 * phrase.
 */
#include "output/printmessages.h"

#include "localisation/systemerror.h"

namespace kevo {

QString printProblemText(const PrintOutcome& printed, const QString& pdfPath, const TextSource& texts,
                         const QString& language)
{
    const auto text = [&](const char* key, const char* builtIn) {
        return texts.ReadString(language, QLatin1String(key), QString::fromUtf8(builtIn));
    };
    // What the queue said of itself, in brackets, when it said anything.
    const QString because =
        printed.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(printed.detail);
    switch (printed.problem) {
    case PrintProblem::None:
        break;
    case PrintProblem::FileUnreadable:
        // The detail here is a file error, so systemErrorText puts the words for its cause before
        // it; the printer cases insert the detail as it stands.
        return text("printFileUnreadable", "Лист результата не напечатан: файл %1 не прочитан: %2")
            .arg(pdfPath, systemErrorText(&texts, language, printed.detail));
    case PrintProblem::ServiceUnavailable:
        return text("printServiceUnavailable", "Служба печати %1 недоступна: лист результата не напечатан")
            .arg(printed.printer);
    case PrintProblem::NoDefaultPrinter:
        return text("printNoDefault", "Нет принтера по умолчанию: лист результата не напечатан");
    case PrintProblem::PrinterUnavailable:
        return text("printUnavailable", "Принтер %1 недоступен (%2): лист результата не напечатан")
            .arg(printed.printer, printed.detail);
    case PrintProblem::PrinterStopped:
        // The phrase has no space before %2, because the inserted text brings its own space and
        // brackets: "остановлен (detail):" with a detail, "остановлен:" without.
        return text("printStopped", "Принтер %1 остановлен%2: лист результата не напечатан")
            .arg(printed.printer, because);
    case PrintProblem::NotAccepting:
        return text("printNotAccepting", "Принтер %1 не принимает задания%2: лист результата не напечатан")
            .arg(printed.printer, because);
    case PrintProblem::Refused:
        return text("printRefused", "Принтер %1 отказал в печати: %2").arg(printed.printer, printed.detail);
    }
    // None arrives here too, so the caller has to check for success before asking for a text.
    return printed.message.isEmpty() ? text("printFailed", "Лист результата не напечатан.") : printed.message;
}

} // namespace kevo

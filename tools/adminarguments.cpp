/*
 * Each function hands AdminTexts a key, a Russian text and the values for its place marks in
 * order, so a translation may move %1, %2 and %3 but must keep their meaning.
 */
#include "tools/adminarguments.h"

namespace kevo {

QString unknownOptionText(const AdminTexts& t, const QString& option, const QString& command,
                          const QStringList& allowed)
{
    // The whole option list fills the single mark %3, in the caller's order.
    return t.text("adminArgUnknownOption", QStringLiteral("%1 — не параметр команды %2; её параметры: %3"),
                  {option, command, allowed.join(QStringLiteral(", "))});
}

QString needsValueText(const AdminTexts& t, const QString& option)
{
    return t.text("adminArgNeedsValue", QStringLiteral("после %1 нужно значение"), {option});
}

QString unexpectedArgumentText(const AdminTexts& t, const QString& argument, const QString& command)
{
    return t.text("adminArgUnexpected", QStringLiteral("лишний аргумент %1: команда %2 его не принимает"),
                  {argument, command});
}

QString languageArgumentText(const AdminTexts& t, const QString& value)
{
    return t.text("adminArgLanguage", QStringLiteral("--language: %1 — не язык теста; языки: kz, ru"),
                  {value});
}

QString usageHintText(const AdminTexts& t, const QString& command)
{
    // The command must be all that is typed before --help: "kevo-admin keygen" gives "kevo-admin
    // keygen --help".
    return t.text("adminArgHelp", QStringLiteral("справка: %1"), {command + QStringLiteral(" --help")});
}

} // namespace kevo

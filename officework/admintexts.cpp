/*
 * Reads the office's language and unit once, at construction, and looks each text up on demand in
 * that language's section; the settings are held by reference, so they must outlive the object.
 */
#include "officework/admintexts.h"

namespace kevo {

AdminTexts::AdminTexts(const TextSource& settings) : m_settings(settings)
{
    const QString office = QStringLiteral("office");
    m_language = settings.ReadString(office, QStringLiteral("language"), QString()).trimmed().toLower();
    // Noted before the fallback below, which would otherwise make a missing or unknown language
    // look like a chosen ru.
    m_named = m_language == QLatin1String("kz") || m_language == QLatin1String("ru");
    if (m_language != QLatin1String("kz"))
        m_language = QStringLiteral("ru");
    m_unit = settings.ReadString(office, QStringLiteral("unit"), QString()).trimmed();
}

QString AdminTexts::text(const char* key, const QString& russian) const
{
    return m_settings.ReadString(m_language, QLatin1String(key), russian);
}

QString AdminTexts::text(const char* key, const QString& russian, const QStringList& values) const
{
    return fillIn(text(key, russian), values);
}

QString AdminTexts::help(const char* key, const QString& english) const
{
    if (!m_named)
        return english;
    return m_settings.ReadString(m_language, QLatin1String(key), english)
        .replace(QLatin1String("\\n"), QLatin1String("\n"));
}

} // namespace kevo

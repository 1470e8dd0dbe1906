#include "localisation/languagefile.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QtEndian>

#include <chrono>
#include <list>
#include <mutex>
#include <optional>

#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

#ifdef Q_OS_WIN
#include <QDateTime>
#include <QFileInfo>
#else
#include <sys/stat.h>
#endif

namespace kevo {

namespace {

// A read returns at most this many UTF-16 units of a value.
constexpr qsizetype maxValueUnits = 2047;

// File times are kept with a coarse clock: a file changed within this time before it was read
// may change again without a new stamp, so its text is not trusted for later reads.
constexpr long long racyWindowNs = 2000000000LL;

long long nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// How the file looked when its text was read: any difference means it has changed.
struct FileStamp
{
    long long size = -1;
    long long modified = 0; // nanoseconds
    long long changed = 0;  // nanoseconds (status change)
    unsigned long long inode = 0;
    unsigned long long device = 0;

    bool operator==(const FileStamp&) const = default;
};

#ifdef Q_OS_WIN
std::optional<FileStamp> stampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    FileStamp s;
    s.size = info.size();
    s.modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
    s.changed = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
    return s;
}

std::optional<FileStamp> stampOf(QFile& file)
{
    return stampOf(file.fileName());
}
#else
std::optional<FileStamp> stampFromStat(const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    FileStamp s;
    s.size = static_cast<long long>(st.st_size);
    s.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    s.inode = static_cast<unsigned long long>(st.st_ino);
    s.device = static_cast<unsigned long long>(st.st_dev);
    return s;
}

// The stamp of the file at `path`, or nothing when it is missing or not a regular file.
std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return stampFromStat(st);
}

// The stamp of an open file: the file whose bytes are about to be read.
std::optional<FileStamp> stampOf(QFile& file)
{
    struct stat st;
    if (::fstat(file.handle(), &st) != 0)
        return std::nullopt;
    return stampFromStat(st);
}
#endif

// The file's bytes as text: UTF-16 LE or BE with their byte-order marks, otherwise UTF-8 with
// or without one.
QString iniText(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const qsizetype units = (n - 2) / 2; // an odd trailing byte is no character
        QString text(units, Qt::Uninitialized);
        if (b[0] == 0xFF)
            qFromLittleEndian<char16_t>(b + 2, units, text.data());
        else
            qFromBigEndian<char16_t>(b + 2, units, text.data());
        return text;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(bytes.constData() + 3, n - 3);
    return QString::fromUtf8(bytes);
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Writes the full Unicode case folding of text into out (ß folds to ss); ASCII text folds to its
// lower case. Reuses out's storage.
void foldInto(QString& out, QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    if (isAscii(text)) {
        out.resize(n);
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = 0; i < n; ++i)
            o[i] = asciiLower(p[i]);
        return;
    }
    out.resize(n * 3); // full folding at most triples a text
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(p), static_cast<int32_t>(n),
                                      U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        out = text.toString().toCaseFolded();
    else
        out.resize(len);
}

QString folded(QStringView text)
{
    QString out;
    foldInto(out, text);
    return out;
}

// True when text folds to foldedText.
bool foldsTo(QStringView text, QStringView foldedText)
{
    if (isAscii(text)) {
        if (text.size() != foldedText.size())
            return false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (asciiLower(text[i].unicode()) != foldedText[i].unicode())
                return false;
        }
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int order =
        u_strCaseCompare(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()),
                         reinterpret_cast<const UChar*>(foldedText.utf16()),
                         static_cast<int32_t>(foldedText.size()), U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && order == 0;
}

// The value as a read returns it: without blanks around it, without a pair of enclosing quotes,
// and cut to 2047 units (one fewer where the cut would split a surrogate pair).
QString readValue(QStringView raw)
{
    QStringView value = raw.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    if (value.size() > maxValueUnits) {
        qsizetype cut = maxValueUnits;
        if (value[cut - 1].isHighSurrogate() && value[cut].isLowSurrogate())
            --cut;
        value = value.left(cut);
    }
    return value.toString();
}

// Calls onKey(key, raw value) for every key line of every section whose folded name is
// foldedSection, in file order, until onKey returns false. Lines end at CR or LF; blank lines,
// lines starting with ";" and lines without "=" are no entries.
template <typename OnKey> void forEachKey(QStringView text, QStringView foldedSection, OnKey onKey)
{
    bool inSection = false;
    const auto line = [&](QStringView raw) {
        const QStringView l = raw.trimmed();
        if (l.isEmpty() || l.front() == QLatin1Char(';'))
            return true;
        if (l.front() == QLatin1Char('[')) {
            const qsizetype close = l.lastIndexOf(QLatin1Char(']'));
            if (close > 0) {
                inSection = foldsTo(l.mid(1, close - 1).trimmed(), foldedSection);
                return true;
            }
        }
        if (!inSection)
            return true;
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (eq < 0)
            return true;
        return onKey(l.left(eq).trimmed(), l.mid(eq + 1));
    };
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0)
            lf = n;
        // A lone CR ends a line too; the empty line it leaves before an LF is no entry.
        QStringView segment = text.mid(start, lf - start);
        while (true) {
            const qsizetype cr = segment.indexOf(QLatin1Char('\r'));
            if (!line(cr < 0 ? segment : segment.left(cr)))
                return;
            if (cr < 0)
                break;
            segment = segment.mid(cr + 1);
        }
        start = lf + 1;
    }
}

// Where a raw value lies in the file text.
struct ValueSpan
{
    qsizetype start = 0;
    qsizetype size = 0;
};

// The keys of one section name (all its occurrences), the first of equal keys kept. Holds at
// most maxIndexedKeys keys; a section with more is searched line by line at each new question.
struct SectionIndex
{
    bool complete = false;
    QHash<QString, ValueSpan> values; // folded key
};

constexpr qsizetype maxIndexedKeys = 100000;

SectionIndex indexSection(const QString& text, QStringView foldedSection)
{
    SectionIndex index;
    index.complete = true;
    QString k;
    forEachKey(text, foldedSection, [&](QStringView key, QStringView raw) {
        foldInto(k, key);
        if (!index.values.contains(k)) {
            if (index.values.size() >= maxIndexedKeys) {
                index.complete = false;
                return false;
            }
            index.values.insert(k, ValueSpan{raw.data() - text.constData(), raw.size()});
        }
        return true;
    });
    if (!index.complete)
        index.values.clear();
    return index;
}

// The first value of a key in the sections of that name, searched line by line.
std::optional<QString> findValue(const QString& text, QStringView foldedSection, QStringView foldedKey)
{
    std::optional<QString> found;
    forEachKey(text, foldedSection, [&](QStringView key, QStringView raw) {
        if (!foldsTo(key, foldedKey))
            return true;
        found = readValue(raw);
        return false;
    });
    return found;
}

// The text of one file as last read, with what is known of its sections.
struct CachedFile
{
    QString path;
    FileStamp stamp;
    bool racy = false; // changed so shortly before it was read that a later change may keep its stamp
    LanguageText text;
};

// Files read lately, newest first. Every lookup checks the file's stamp and reads the file again
// when it differs, so a changed file is always seen.
class IniCache
{
public:
    std::optional<QString> lookup(const QString& path, const QString& section, const QString& key)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        LanguageText* text = current(path);
        if (!text)
            return std::nullopt;
        return text->value(section, key);
    }

    bool hasKeys(const QString& path, const QString& section)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        LanguageText* text = current(path);
        return text && text->hasKeys(section);
    }

private:
    static constexpr size_t maxFiles = 4;

    // The file's text as it is now, or nothing when it is missing or cannot be read.
    LanguageText* current(const QString& path)
    {
        const std::optional<FileStamp> stamp = stampOf(path);
        if (!stamp) {
            forget(path);
            return nullptr;
        }
        CachedFile* file = find(path);
        if (!file || file->racy || file->stamp != *stamp) {
            forget(path);
            file = load(path);
            if (!file)
                return nullptr;
        }
        return &file->text;
    }

    CachedFile* find(const QString& path)
    {
        for (auto it = m_files.begin(); it != m_files.end(); ++it) {
            if (it->path == path) {
                m_files.splice(m_files.begin(), m_files, it);
                return &m_files.front();
            }
        }
        return nullptr;
    }

    void forget(const QString& path)
    {
        m_files.remove_if([&](const CachedFile& f) { return f.path == path; });
    }

    // Reads the file; the stamp is taken from the open file before its bytes are read.
    CachedFile* load(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        const std::optional<FileStamp> stamp = stampOf(file);
        if (!stamp)
            return nullptr;
        const bool racy = stamp->modified >= nowNanoseconds() - racyWindowNs ||
                          stamp->changed >= nowNanoseconds() - racyWindowNs;
        m_files.push_front(CachedFile{path, *stamp, racy, LanguageText(file.readAll())});
        file.close();
        while (m_files.size() > maxFiles)
            m_files.pop_back();
        return &m_files.front();
    }

    std::mutex m_lock;
    std::list<CachedFile> m_files;
};

IniCache& cache()
{
    static IniCache instance;
    return instance;
}

} // namespace

struct LanguageText::Sections
{
    QHash<QString, SectionIndex> indexes;           // folded section name
    QHash<QString, std::optional<QString>> answers; // from sections too large to index
};

LanguageText::LanguageText(const QByteArray& bytes) : m_text(iniText(bytes)), m_sections(std::make_unique<Sections>())
{
}

LanguageText::~LanguageText() = default;
LanguageText::LanguageText(LanguageText&&) noexcept = default;
LanguageText& LanguageText::operator=(LanguageText&&) noexcept = default;

std::optional<QString> LanguageText::value(const QString& section, const QString& key)
{
    const QString foldedSection = folded(section);
    const QString foldedKey = folded(key);
    auto index = m_sections->indexes.find(foldedSection);
    if (index == m_sections->indexes.end())
        index = m_sections->indexes.insert(foldedSection, indexSection(m_text, foldedSection));
    if (index->complete) {
        const auto span = index->values.constFind(foldedKey);
        if (span == index->values.cend())
            return std::nullopt;
        return readValue(QStringView(m_text).mid(span->start, span->size));
    }
    const QString question = foldedSection + QLatin1Char('\n') + foldedKey;
    const auto known = m_sections->answers.constFind(question);
    if (known != m_sections->answers.cend())
        return *known;
    std::optional<QString> answer = findValue(m_text, foldedSection, foldedKey);
    m_sections->answers.insert(question, answer);
    return answer;
}

bool LanguageText::hasKeys(const QString& section)
{
    const QString foldedSection = folded(section);
    auto index = m_sections->indexes.find(foldedSection);
    if (index == m_sections->indexes.end())
        index = m_sections->indexes.insert(foldedSection, indexSection(m_text, foldedSection));
    // A section too large to index has keys.
    return !index->complete || !index->values.isEmpty();
}

LanguageFile::LanguageFile(QString path) : m_path(std::move(path)) {}

QString LanguageFile::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const
{
    return cache().lookup(m_path, section, key).value_or(defaultValue);
}

bool LanguageFile::ValueExists(const QString& section, const QString& key) const
{
    return cache().lookup(m_path, section, key).has_value();
}

bool LanguageFile::SectionHasKeys(const QString& section) const
{
    return cache().hasKeys(m_path, section);
}

} // namespace kevo

#pragma once

#include "core/category.h"
#include "core/questionblock.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kevo {

// Reading the encoded bank files (subdivision/<code>/<key>.tst). Every failure throws
// kevo::Failure with the message the person at the workstation sees.

// Layer 1: the file's bytes as text. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE;
// without one the bytes are read in the platform's 8-bit code page. A NUL ends the text.
QString bankFileText(const QByteArray& bytes);

// Layers 2 and 3: the file text re-joined with CR LF after every line, cut into groups of six
// (positions 2 to 5 hold one UTF-16 code unit in hex), then split into lines at CR LF, CR or LF.
// A code unit 0 ends the decoded text; a final line break adds no empty line.
// Throws Failure("'$xxxx' is not a valid integer value") on a non-hexadecimal digit.
QStringList decodeBank(QStringView fileText);

// "subdivision/<lang>/<key>.tst" with native separators: the path shown in messages.
QString bankRelativePath(const QString& lang, const Category& category);

// Opens a file for reading as a bank file is opened: only a regular file is read; a folder, a pipe
// or a device in its place is refused at once, without waiting ("Not a regular file"). Returns an
// empty text when the file is open, else the reason.
QString openRegularFile(QFile& file, const QString& path);

// Reads and decodes the bank file at path piece by piece (layers 1 to 3) without judging its
// blocks. Throws Failure("Cannot open file \"<shownPath>\". <reason>") when the file cannot be
// read, and the decoding failures above.
QStringList readBankFile(const QString& path, const QString& shownPath);

// Reads and decodes the bank of a category, resolved against the program folder (which ends
// in a separator). Throws Failure("Cannot open file \"<relative path>\". <reason>") when the file
// cannot be read, the decoding failures above, and the failures of checkBlocks().
QStringList loadBank(const QString& programFolder, const QString& lang, const Category& category);

// A block's eight slots hold the tag line, the question, at most this many answers and the
// terminator.
constexpr int maxAnswers = 5;

// True when the line holds the category's tag (case-sensitive, anywhere in the line): composition
// and checkBlocks() take it for the tag line of a question of that subject.
bool holdsTag(QStringView line, const Category& category);

// The index of the first line from `from` on whose first two characters are "\/" (a terminator),
// or lines.size() when there is none.
qsizetype nextTerminator(const QStringList& lines, qsizetype from);

// Rejects a bank with a block that cannot be cut into eight slots: every line holding the
// category's tag is cut as composition would; a tag line with no line after it and a block
// running to the end without a terminator give "List index out of bounds (<line count>)";
// no question line or more than five answers give a message naming the file (relativePath)
// and the 1-based line of the tag. An empty bank gives "List index out of bounds (0)".
void checkBlocks(const QStringList& lines, const Category& category, const QString& relativePath);

// Cuts the block that starts at line g: lines are copied into slots 0, 1, ... until the first
// line whose first two characters are "\/", which is stored as exactly "\/".
// Throws Failure("List index out of bounds (<line count>)") when the text ends first, and
// a Failure when the block would need more than eight slots.
QuestionBlock cutBlock(const QStringList& lines, int g);

} // namespace kevo

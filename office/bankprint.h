#pragma once

#include <QDateTime>
#include <QString>

namespace kevo {

class BankDocument;

// A bank on paper for its review before it is used: a PDF (A4) with the unit, the subject, the
// language, the date, the version (the saved file's time and the start of its bytes' SHA-256, so
// that the paper names the file it shows), then each question with its answers, the right ones
// marked, and its findings, and a line to sign. In the office's language. Returns an empty text
// when written, else why not in the office's words; the file is replaced whole.
QString printBankForReview(const BankDocument& document, int bank, const QString& unit, const QDateTime& when,
                           const QString& pdfPath);

} // namespace kevo

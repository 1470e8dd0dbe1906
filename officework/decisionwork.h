#pragma once

#include "core/textsource.h"
#include "output/correcteddocuments.h"
#include "register/questiondecisions.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kevo {

class SittingRegister;

// What a sitting's appeal protocol on disk says of a change the register's answers give.
struct ProtocolCheck
{
    enum class State { NotAtHand, Agrees, Disagrees };
    State state = State::NotAtHand;
    QString path;
    QString detail; // Disagrees: what differs, in the office's language
};

// Told how far a long step has come: done of total sittings. Called on the thread that called the
// step, which hands the work to threads of its own.
using WorkProgress = std::function<void(int done, int total)>;

// Each change of a preview checked against its sitting's protocol under outputDir/appel (the
// row's protocol file, else the examinee's protocol name), when that is there: the protocol's own
// figures and answers, regraded by the same decisions, must give the register's original and
// after figures, and the file must be the one registered. By sitting id. The protocols are read on
// several threads; progress is told on the calling thread.
QHash<QString, ProtocolCheck> checkAgainstProtocols(const DecisionPreview& preview, const QString& outputDir,
                                                    const TextSource& languageFile, const QString& language,
                                                    const WorkProgress& progress = {});

// What the decision says, in the given language of the language file ("the key was wrong, the
// right answer is 3"); revoked is the decision a revocation revokes.
QString decisionText(const QuestionDecision& decision, const TextSource& texts, const QString& language,
                     const QuestionDecision& revoked = {});

// The verdict texts of figures in the test's language: per subject ("пройден", "не пройден", " "
// for a subject without questions, nothing for logic) and overall (nothing without a rank).
CorrectionSide correctionSide(const SittingFigures& figures, const TextSource& texts,
                              const QString& language);

struct ApplyOutcome
{
    bool ok = false;          // false: the register could not be read or written (nothing added)
    int revokedBy = 0;        // the decision was revoked by this later one: nothing is applied
    int corrected = 0;        // corrected results added
    int alreadyCorrected = 0; // sittings this decision had corrected before
    QStringList disagreeing;  // sittings left as they are: their protocol disagrees
    QStringList files;        // the corrected sheets and protocols written
    QStringList messages;     // files that could not be written, and the renderer's messages
};

// Applies a recorded decision: for each sitting whose figures it changes, a corrected sheet and
// protocol beside the originals (which are never written), then the corrected results in one
// transaction. A sitting whose protocol disagrees is left as it is unless despiteProtocols. A
// sitting this decision corrected before is left alone, so applying it again adds nothing; one
// finished since is corrected then. A decision that a later one revoked is not applied. The
// sheets and protocols are made and saved on several threads, each file whole and on the disk
// before the register takes its result.
ApplyOutcome applyDecision(SittingRegister& reg, const QuestionDecision& decision,
                           const TextSource& languageFile, const QString& officeLanguage,
                           const QString& programFolder, const QString& outputDir, const QDate& today,
                           bool despiteProtocols = false, const WorkProgress& progress = {});

} // namespace kevo

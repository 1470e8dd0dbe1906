// The office's own program, kevo-office as built, run as its own process on the tests' X server
// (Xvfb), once with no window manager and once under openbox, over a scratch installation: the
// synthetic office's sittings with their sheets and protocols on disk and a SQLite register. The
// test reads the window as a screen reader does (the accessibility bus) and works it with the real
// mouse and keyboard (xdotool): the planted wrong key found among the flagged questions of the item
// statistics, its answers and who chose them, the decision taken on the decisions' page, refused
// once at its confirmation and then recorded and applied; afterwards the register, the corrected
// sheets and protocols and the untouched originals are read from outside.
#include "core/textsource.h"
#include "decisions/sittingfiles.h"
#include "localisation/languagefile.h"
#include "officework/decisionsteps.h"
#include "register/syntheticoffice.h"
#include "screens/xsession.h"
#include "support/pdftools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

using namespace kevo;
using namespace kevo::testing;

namespace {

QString examineeOf(const SittingRow& row)
{
    return QStringList{row.examinee.surname, row.examinee.name, row.examinee.patronymic}
        .join(QLatin1Char(' '))
        .simplified();
}

const char kPython[] = "/usr/bin/python3";

QString missingTools()
{
    QStringList missing;
    for (const char* tool : {"Xvfb", "xdotool", "openbox", "xprop", "xmessage", "dbus-daemon", "dbus-send"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    }
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        missing << QStringLiteral("at-spi2-core");
    if (!QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/pyatspi/__init__.py")))
        missing << QStringLiteral("python3-pyatspi");
    QString poppler;
    if (!havePopplerTools(&poppler))
        missing << poppler;
    return missing.join(QLatin1String(", "));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One object of the program's windows as the accessibility bus gives it.
struct Shown
{
    QString role, name, text;
    bool enabled = true;
    QRect place;
    double value = -1; // of its Value interface, when it has one
    bool focused = false;
};

// The running program's windows, read over the accessibility bus and worked with xdotool.
class OfficeProgram
{
public:
    OfficeProgram(XSession& session, const QProcessEnvironment& busEnv, QProcess* program)
        : m_session(session), m_env(busEnv), m_program(program)
    {
    }

    // What is on the screen now (tests/screens/readaccessible.py --showing).
    const QList<Shown>& read()
    {
        QProcess reader;
        reader.setProcessEnvironment(m_env);
        reader.start(QLatin1String(kPython),
                     {QStringLiteral(KEVO_SOURCE_DIR "/tests/screens/readaccessible.py"),
                      QStringLiteral("--showing"), QString::number(m_program->processId())});
        if (!reader.waitForFinished(30000))
            reader.kill(), reader.waitForFinished();
        m_shown.clear();
        for (const QJsonValue& value : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
            const QJsonObject o = value.toObject();
            const QJsonArray e = o[QStringLiteral("extents")].toArray();
            m_shown << Shown{o[QStringLiteral("role")].toString(),
                             o[QStringLiteral("name")].toString(),
                             o[QStringLiteral("text")].toString(),
                             o[QStringLiteral("enabled")].toBool(true),
                             QRect(e.at(0).toInt(), e.at(1).toInt(), e.at(2).toInt(), e.at(3).toInt()),
                             o[QStringLiteral("value")].toDouble(-1),
                             o[QStringLiteral("focused")].toBool()};
        }
        return m_shown;
    }
    const QList<Shown>& shown() const { return m_shown; }
    const Shown* find(const QString& role, const std::function<bool(const Shown&)>& fits) const
    {
        for (const Shown& s : m_shown) {
            if (s.role == role && fits(s))
                return &s;
        }
        return nullptr;
    }
    const Shown* find(const QString& role, const QString& name) const
    {
        return find(role, [&](const Shown& s) { return s.name == name; });
    }
    // Reads until the condition holds of what is shown.
    bool waitFor(const std::function<bool()>& condition, int seconds = 30)
    {
        return kevo::testing::waitFor(
                   [&] {
                       read();
                       return condition() || m_program->state() != QProcess::Running;
                   },
                   seconds) &&
               m_program->state() == QProcess::Running;
    }
    // Waits for the object and gives its place; an empty place when it did not come.
    QRect await(const QString& role, const QString& name, bool enabled = true)
    {
        const Shown* s = nullptr;
        waitFor([&] {
            s = find(role, name);
            return s && (!enabled || s->enabled) && !s->place.isEmpty();
        });
        return s ? s->place : QRect();
    }
    void point(const QRect& place) const
    {
        m_session.xdotool(QStringLiteral("mousemove %1 %2").arg(place.center().x()).arg(place.center().y()));
    }
    void click(const QRect& place) const
    {
        m_session.xdotool(
            QStringLiteral("mousemove %1 %2 click 1").arg(place.center().x()).arg(place.center().y()));
    }
    void key(const char* keys) const { m_session.key(keys); }
    void type(const QString& text) const
    {
        m_session.x(QStringLiteral("xdotool"),
                    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    std::string dump() const
    {
        std::string out;
        for (const Shown& s : m_shown)
            out += QStringLiteral("  %1 \"%2\" text=\"%3\"%4 at %5,%6 %7x%8\n")
                       .arg(s.role, s.name.left(80), s.text.left(80), s.enabled ? "" : " (disabled)")
                       .arg(s.place.x())
                       .arg(s.place.y())
                       .arg(s.place.width())
                       .arg(s.place.height())
                       .toStdString();
        return out;
    }

private:
    XSession& m_session;
    QProcessEnvironment m_env;
    QProcess* m_program;
    QList<Shown> m_shown;
};

// How a run answers the confirmation box.
struct Session
{
    const char* language;
    bool windowManager;
    bool yesByMouse; // "no" by the Escape key, "yes" by mouse; else "no" by mouse, "yes" by Enter
};

void PrintTo(const Session& s, std::ostream* out)
{
    *out << s.language << (s.windowManager ? " under openbox" : " with no window manager");
}

class OfficeProgramTest : public ::testing::TestWithParam<Session>
{
protected:
    LanguageFile texts{QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")};
    QString t(const char* key) const
    {
        return texts.ReadString(QLatin1String(GetParam().language), QLatin1String(key), QStringLiteral("?"));
    }
};

TEST_P(OfficeProgramTest, TheWrongKeyIsFoundDecidedAppliedAndTheExamineesGetCorrectedSheets)
{
    const Session run = GetParam();
    const QString missing = missingTools();
    if (!missing.isEmpty())
        GTEST_SKIP() << "not installed: " << missing.toStdString();
    const QString built = QStringLiteral(KEVO_BIN_DIR "/kevo-office");
    ASSERT_TRUE(QFileInfo::exists(built)) << built.toStdString();

    // The installation: the program with its language file and site file (its language and its
    // output folder, where the SQLite register lies), and the sittings of the synthetic office.
    kevo::test::Installation inst;
    const QString program = inst.dir.filePath(QStringLiteral("program/"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("lang")));
    ASSERT_TRUE(QFile::copy(built, program + QStringLiteral("kevo-office")));
    ASSERT_TRUE(QFile::copy(texts.path(), program + QStringLiteral("lang/lang.ini")));
    {
        QFile site(program + QStringLiteral("kevo.ini"));
        ASSERT_TRUE(site.open(QIODevice::WriteOnly));
        site.write(QStringLiteral("[dir]\ndir=%1\n[office]\nlanguage=%2\n")
                       .arg(inst.outputDir, QLatin1String(run.language))
                       .toUtf8());
    }
    SyntheticOffice office{20261102};
    SyntheticOffice::Question planted;
    for (const SyntheticOffice::Question& q : office.questions()) {
        if (q.fault == SyntheticOffice::Fault::WrongKey)
            planted = q;
    }
    ASSERT_FALSE(planted.id.isEmpty());
    std::unique_ptr<SittingRegister> reg = inst.open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    const int sittings = 240;
    const QList<SittingRow> rows = kevo::test::sitWithFiles(office, texts, inst, *reg, 1, sittings);
    ASSERT_EQ(rows.size(), sittings);
    // The planted question's subject's Russian bank, as the office keeps its source.
    const QString bank =
        inst.dir.filePath(QStringLiteral("banks/ru/") + planted.subject + QStringLiteral(".txt"));
    {
        QStringList lines;
        for (const SyntheticOffice::Question& q : office.questions()) {
            if (q.subject != planted.subject)
                continue;
            for (const QString& line : q.block.lines) {
                if (!line.isEmpty())
                    lines << line;
            }
            lines << QString();
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(bank).absolutePath()));
        QFile file(bank);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
    }
    // What the decision will change, as the register reckons it; and the originals as they are.
    QuestionDecision expected;
    expected.kind = QuestionDecision::Kind::RightAnswer;
    expected.questions = {{planted.id, planted.trueSlot}};
    const std::optional<DecisionPreview> preview = reg->previewDecision(expected);
    ASSERT_TRUE(preview);
    ASSERT_GT(preview->verdictChanges, 0) << "the planted key changes verdicts";
    QHash<QString, QByteArray> originals;
    for (const QString& folder : {QStringLiteral("result"), QStringLiteral("appel")}) {
        for (const QFileInfo& f : QDir(inst.outputDir + folder).entryInfoList(QDir::Files))
            originals.insert(f.filePath(), bytesOf(f.filePath()));
    }
    ASSERT_EQ(originals.size(), 2 * sittings);

    // The program on its own X server, with the accessibility bus.
    XSession session;
    QString reason;
    ASSERT_TRUE(session.start(&reason, run.windowManager)) << reason.toStdString();
    QProcessEnvironment env;
    ASSERT_TRUE(session.startAccessibilityBus(&env, &reason)) << reason.toStdString();
    QProcessEnvironment programEnv = env;
    programEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    programEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    programEnv.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    QProcess* child = session.spawn(program + QStringLiteral("kevo-office"), {bank}, programEnv);
    child->setProcessChannelMode(QProcess::MergedChannels);
    OfficeProgram office_(session, env, child);
    const auto trace = [&] { return office_.dump() + child->readAll().toStdString(); };

    // The window in the site file's language; the item statistics from the page list.
    const QRect statisticsItem = office_.await(QStringLiteral("list item"), t("officeStatsTitle"));
    ASSERT_FALSE(statisticsItem.isEmpty()) << trace();
    office_.click(statisticsItem);

    // Flagged first: the planted question's row as high in the table as among the flagged
    // questions alone, so every row above it is flagged too.
    const auto plantedCell = [&](const Shown& s) { return s.name == planted.block.question(); };
    // The table's rows shown (by their tops) and the planted question's among them, of what was
    // read last; -1 when it is not shown.
    const auto rowsAndPlanted = [&] {
        std::map<int, int> rowTops;
        for (const Shown& s : office_.shown()) {
            if (s.role == QLatin1String("table cell"))
                rowTops[s.place.top()] = 0;
        }
        const Shown* cell = office_.find(QStringLiteral("table cell"), plantedCell);
        int at = -1;
        int row = 0;
        for (const auto& entry : rowTops) {
            if (cell && entry.first == cell->place.top())
                at = row;
            ++row;
        }
        return std::pair<int, int>(int(rowTops.size()), at);
    };
    ASSERT_TRUE(office_.waitFor([&] { return office_.find(QStringLiteral("table cell"), plantedCell); }))
        << trace();
    const auto [allRows, plantedRow] = rowsAndPlanted();
    ASSERT_GE(plantedRow, 0);
    EXPECT_LT(plantedRow, 6) << "the planted faults are three\n" << trace();
    // Flagged only (the mouse on its box).
    const QRect flaggedOnly = office_.await(QStringLiteral("check box"), t("officeStatsFlaggedOnly"));
    ASSERT_FALSE(flaggedOnly.isEmpty()) << trace();
    office_.click(flaggedOnly);
    ASSERT_TRUE(office_.waitFor([&] {
        const auto [rowsLeft, at] = rowsAndPlanted();
        return rowsLeft < allRows && at >= 0;
    })) << trace();
    EXPECT_EQ(rowsAndPlanted().second, plantedRow) << trace();

    // The planted question chosen with the mouse: its text, its answers and who chose them.
    office_.click(office_.find(QStringLiteral("table cell"), plantedCell)->place);
    ASSERT_TRUE(office_.waitFor([&] {
        return office_.find(QStringLiteral("label"), planted.block.question()) &&
               office_.find(QStringLiteral("table cell"), [&](const Shown& s) {
                   return s.name.contains(planted.block.answerText(planted.trueSlot));
               });
    })) << trace();

    {
        // Who chose what: each answer's count as the sittings' own answers give it, the true
        // answer's among them, and the bank's key marked.
        std::map<int, int> chosen;
        for (const SittingRow& row : rows) {
            for (const SittingAnswer& a : row.answers) {
                if (a.questionId == planted.id)
                    ++chosen[a.slot];
            }
        }
        for (int slot = 1; slot <= planted.block.answerCount(); ++slot) {
            const Shown* answer = office_.find(QStringLiteral("table cell"), planted.block.answerText(slot));
            ASSERT_NE(answer, nullptr) << slot << '\n' << trace();
            QStringList rowTexts;
            for (const Shown& s : office_.shown()) {
                if (s.role == QLatin1String("table cell") && s.place.top() == answer->place.top())
                    rowTexts << s.name;
            }
            EXPECT_TRUE(rowTexts.contains(QString::number(chosen[slot])))
                << slot << ": " << rowTexts.join(" | ").toStdString();
            EXPECT_EQ(rowTexts.first().contains(QStringLiteral("✓")), planted.block.isCorrect(slot))
                << rowTexts.join(" | ").toStdString();
        }
        EXPECT_GT(chosen[planted.trueSlot], chosen[0]) << "able examinees choose the true answer";
    }

    // A decision on it: the decisions' page with the question shown.
    const QRect decide = office_.await(QStringLiteral("push button"), t("officeStatsDecide"));
    ASSERT_FALSE(decide.isEmpty()) << trace();
    office_.click(decide);
    ASSERT_TRUE(office_.waitFor([&] {
        const Shown* question = office_.find(QStringLiteral("text"), t("officeDecideQuestion"));
        return question && question->text == planted.id &&
               office_.find(QStringLiteral("label"), planted.block.question());
    })) << trace();

    // The form by keyboard: the kind chosen, Tab to the right answer, the document and reason typed.
    const QRect kindKey = office_.await(QStringLiteral("radio button"), t("officeDecideKindKey"));
    ASSERT_FALSE(kindKey.isEmpty()) << trace();
    office_.click(kindKey);
    office_.key("Tab");
    // What is typed is read back and typed again when a key was lost (xdotool's remapped keys for
    // Cyrillic letters, a loaded machine).
    const auto enter = [&](const char* role, const char* key, const QString& text) {
        const auto entered = [&] {
            const Shown* field = office_.find(QLatin1String(role), t(key));
            return field && (field->text == text || (field->value >= 0 && int(field->value) == text.toInt() &&
                                                     QLatin1String(role) == QLatin1String("spin button")));
        };
        for (int attempt = 0; attempt < 4; ++attempt) {
            office_.key("ctrl+a");
            office_.type(text);
            if (office_.waitFor(entered, 5))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(enter("spin button", "officeDecideKindKey", QString::number(planted.trueSlot))) << trace();
    // Tab on to the document's number (past the other kinds and the date).
    const auto focusedOn = [&](const char* key) {
        const Shown* field = office_.find(QStringLiteral("text"), t(key));
        return field && field->focused;
    };
    for (int presses = 0; presses < 8 && !(office_.read(), focusedOn("officeDecideDocument")); ++presses)
        office_.key("Tab");
    ASSERT_TRUE(focusedOn("officeDecideDocument")) << trace();
    ASSERT_TRUE(enter("text", "officeDecideDocument", QStringLiteral("17/2027"))) << trace();
    office_.key("Tab");
    ASSERT_TRUE(office_.waitFor([&] { return focusedOn("officeDecideReason"); })) << trace();
    const QString why = QStringLiteral("апелляция Иванова");
    ASSERT_TRUE(enter("text", "officeDecideReason", why)) << trace();
    ASSERT_TRUE(office_.waitFor([&] {
        const Shown* slot = office_.find(QStringLiteral("spin button"), t("officeDecideKindKey"));
        return slot && int(slot->value) == planted.trueSlot;
    })) << trace();
    // Tab to "what it changes", pressed with the space bar.
    office_.key("Tab");
    office_.key("space");
    const QRect apply = office_.await(QStringLiteral("push button"), t("officeDecideApply"));
    ASSERT_FALSE(apply.isEmpty()) << trace();
    // The changed sittings in the table, the changed verdicts first; the counts above it.
    {
        ASSERT_TRUE(office_.waitFor([&] {
            return office_.find(QStringLiteral("table cell"), examineeOf(preview->changes.first().row));
        })) << trace();
        const Shown* first =
            office_.find(QStringLiteral("table cell"), examineeOf(preview->changes.first().row));
        // The row's cells as they stand from left to right.
        std::map<int, QString> byLeft;
        for (const Shown& s : office_.shown()) {
            if (s.role == QLatin1String("table cell") && s.place.top() == first->place.top())
                byLeft[s.place.left()] = s.name;
        }
        QStringList rowTexts;
        for (const auto& [x, name] : byLeft)
            rowTexts << name;
        // When, who, the verdict before and after: in sight on the screen.
        ASSERT_GE(rowTexts.size(), 4) << rowTexts.join(" | ").toStdString() << trace();
        EXPECT_EQ(rowTexts[1], examineeOf(preview->changes.first().row));
        const SittingChange& change = preview->changes.first();
        EXPECT_EQ(rowTexts[2], verdictWord(change.before.passed, texts, QLatin1String(run.language)));
        EXPECT_EQ(rowTexts[3], verdictWord(change.after.passed, texts, QLatin1String(run.language)));
        EXPECT_NE(rowTexts[2], rowTexts[3])
            << "the first row's verdict changes: " << rowTexts.join(" | ").toStdString();
    }
    EXPECT_TRUE(office_.find(QStringLiteral("label"), [&](const Shown& s) {
        return s.name.contains(QString::number(preview->verdictChanges)) &&
               s.name.contains(QString::number(preview->changes.size()));
    })) << trace();

    // The confirmation box: "no" records nothing, "yes" records and applies.
    const auto confirmation = [&](const char* key) {
        return office_.await(QStringLiteral("push button"), t(key));
    };
    office_.click(apply);
    QRect yes = confirmation("officeDecideYes");
    QRect no = confirmation("officeDecideNo");
    ASSERT_FALSE(yes.isEmpty() || no.isEmpty()) << trace();
    if (run.yesByMouse) {
        office_.point(no);
        office_.key("Escape");
    } else {
        office_.click(no);
    }
    ASSERT_TRUE(office_.waitFor([&] {
        return office_.find(QStringLiteral("label"), t("decideNotConfirmed"));
    })) << trace();
    EXPECT_TRUE(reg->decisions().value_or(QList<QuestionDecision>{{}}).isEmpty()) << "nothing recorded";

    office_.click(office_.await(QStringLiteral("push button"), t("officeDecideApply")));
    yes = confirmation("officeDecideYes");
    ASSERT_FALSE(yes.isEmpty()) << trace();
    if (run.yesByMouse) {
        office_.click(yes);
    } else {
        office_.point(yes);
        office_.key("Return");
    }
    const QString recorded = fillIn(t("decideRecorded"), {QStringLiteral("1")});
    ASSERT_TRUE(office_.waitFor(
        [&] {
            return office_.find(QStringLiteral("label"),
                                [&](const Shown& s) { return s.name.startsWith(recorded); });
        },
        60))
        << trace();

    // From outside: the register holds the decision and the corrected results.
    const std::optional<QList<QuestionDecision>> decisions = reg->decisions();
    ASSERT_TRUE(decisions);
    ASSERT_EQ(decisions->size(), 1);
    const QuestionDecision& d = decisions->first();
    EXPECT_EQ(d.kind, QuestionDecision::Kind::RightAnswer);
    EXPECT_EQ(d.questions, expected.questions);
    EXPECT_EQ(d.documentNumber, QStringLiteral("17/2027"));
    EXPECT_EQ(d.reason, why);
    EXPECT_EQ(d.decidedBy, QStringLiteral("confirmed-no-password"));
    const QHash<QString, CorrectedResult> current = reg->currentResults().value();
    ASSERT_EQ(current.size(), preview->changes.size());
    for (const SittingChange& c : preview->changes)
        EXPECT_EQ(current.value(c.row.sittingId).figures, c.after) << c.row.sittingId.toStdString();

    // The corrected sheets and protocols beside the originals, which are as they were.
    for (auto it = originals.cbegin(); it != originals.cend(); ++it)
        EXPECT_EQ(bytesOf(it.key()), it.value()) << it.key().toStdString();
    int sheets = 0;
    int protocols = 0;
    for (const SittingChange& c : preview->changes) {
        const QString sheet =
            correctedFilePath(inst.outputDir + QStringLiteral("result/") + c.row.sheetFile, d.number);
        const QString protocol =
            correctedFilePath(inst.outputDir + QStringLiteral("appel/") + c.row.protocolFile, d.number);
        sheets += QFileInfo::exists(sheet);
        protocols += QFileInfo::exists(protocol);
        if (&c == &preview->changes.first()) {
            // The first examinee's sheet and protocol: the decision named on both, the sheet
            // theirs, and the page lists them among the files written.
            const QString text = pdfText(pdfWords(sheet));
            EXPECT_TRUE(text.contains(QStringLiteral("17/2027"))) << text.toStdString();
            EXPECT_TRUE(text.contains(c.row.examinee.surname)) << text.toStdString();
            EXPECT_TRUE(bytesOf(protocol).contains("17/2027"));
            const QString listed = QDir::toNativeSeparators(QDir::cleanPath(sheet));
            EXPECT_TRUE(office_.waitFor(
                [&] {
                    return office_.find(QStringLiteral("list item"), [&](const Shown& s) {
                        return QDir::cleanPath(s.name) == QDir::cleanPath(sheet);
                    });
                },
                5))
                << listed.toStdString() << '\n'
                << trace();
        }
    }
    EXPECT_EQ(sheets, preview->changes.size());
    EXPECT_EQ(protocols, preview->changes.size());
    EXPECT_EQ(QDir(inst.outputDir + QStringLiteral("result")).entryList(QDir::Files).size() +
                  QDir(inst.outputDir + QStringLiteral("appel")).entryList(QDir::Files).size(),
              2 * (sittings + preview->changes.size()))
        << "nothing else written";
}

INSTANTIATE_TEST_SUITE_P(Sessions, OfficeProgramTest,
                         ::testing::Values(Session{"ru", false, false}, Session{"kz", true, true}),
                         [](const ::testing::TestParamInfo<Session>& info) {
                             return std::string(info.param.windowManager ? "UnderOpenbox"
                                                                         : "NoWindowManager") +
                                    (info.param.language[0] == 'k' ? "InKazakh" : "InRussian");
                         });

} // namespace

/*
 * Grades a finished test as soon as the screen is built, then shows the verdicts and hands the
 * examinee over to the registration screen. FormCreate runs build, which copies texts from the two
 * other screens into this screen's labels and then grades; the result sheet and the appeal
 * protocol are filled from those labels, so the labels must be ready first. The language reader
 * and the grader are shared by the steps: ChangeLang makes the reader, build makes the grader from
 * it, and FormClose drops both. Closing goes through closeEvent, which runs FormClose and release
 * once.
 */
#include "screens/tfrmlast.h"

#include "core/category.h"
#include "core/examstate.h"
#include "core/failure.h"
#include "output/appealprotocol.h"
#include "output/outputdir.h"
#include "output/resultsheet.h"
#include "platform/paths.h"
#include "platform/textrules.h"
#include "screens/backgroundimage.h"
#include "screens/controls.h"
#include "screens/labelledvalue.h"
#include "screens/screenreferences.h"
#include "screens/screenstyle.h"
#include "screens/screentranslation.h"
#include "screens/tfrmsecond.h"
#include "screens/tfrmtest.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>

namespace kevo {

namespace {

// Places and sizes a label made by the function of the same name in kevo. The qualified call is
// needed because this overload hides the outer one here.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint place)
{
    QLabel* label = kevo::makeLabel(parent, name, text);
    label->move(place);
    label->adjustSize();
    return label;
}

// Keeps the busy cursor for as long as it lives.
class BusyCursor
{
public:
    // Qt stacks override cursors, so the constructor's push needs exactly one matching restore,
    // which the destructor gives even when an exception leaves the scope.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time without having set it.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

TfrmLast::TfrmLast(ScreenEnvironment environment, TfrmSecond* registration, TfrmTest* test, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_environment(std::move(environment)),
      m_registration(registration), m_test(test)
{
    // The global pointer follows the newest screen; release clears it again.
    frmLast = this;
    setObjectName(QStringLiteral("frmLast"));
    setWindowTitle(QStringLiteral("KEVO"));
    // Closing this window must not count as closing the last one, or Qt could end the program
    // between two examinees.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont form = font();
    form.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    form.setPointSize(8);
    setFont(form);
    setFixedSize(545, 489);
    makeControls();
    // Centres on the area free of taskbars. With 1920 x 1080 free from (0, 0), the centre (959,
    // 539) less this screen's own (272, 244) puts the corner at (687, 295).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmLast::~TfrmLast() = default;

void TfrmLast::makeControls()
{
    // Made first so that it lies beneath the frames: later siblings are stacked above earlier
    // ones.
    Img = new BackgroundImage(this);
    Img->setObjectName(QStringLiteral("Img"));
    Img->setGeometry(0, 0, 545, 489);

    QFont text = serifFont();
    text.setPointSize(12);
    text.setBold(true);

    // The frames are stacked with gaps of 6: this one ends at 49 and the next starts at 55, ends
    // at 152 and is followed at 158. Each frame gets its font before its labels are made, because
    // makeLabel sizes a label by the font it inherits.
    gbHeader = makeFrame(this, "gbHeader", {0, 0, 545, 49});
    gbHeader->setFont(text);
    lblFirst = makeLabel(gbHeader, "lblFirst", QStringLiteral("lblFirst"), {14, 3});
    lblStates = makeLabel(gbHeader, "lblStates", QStringLiteral("lblStates"), {14, 28});

    gbFirst = makeFrame(this, "gbFirst", {0, 55, 545, 97});
    gbFirst->setFont(text);
    lblSerName = makeLabel(gbFirst, "lblSerName", QStringLiteral("lblSerName"), {14, 13});
    lblName = makeLabel(gbFirst, "lblName", QStringLiteral("lblName"), {14, 38});
    lblLastName = makeLabel(gbFirst, "lblLastName", QStringLiteral("lblLastName"), {14, 63});

    gbSecond = makeFrame(this, "gbSecond", {0, 158, 545, 75});
    gbSecond->setFont(text);
    lblDolzhnost = makeLabel(gbSecond, "lblDolzhnost", QStringLiteral("lblDolzhnost"), {14, 16});
    lblZvanie = makeLabel(gbSecond, "lblZvanie", QStringLiteral("lblZvanie"), {14, 41});

    gbResult = makeFrame(this, "gbResult", {0, 239, 545, 162});
    gbResult->setFont(text);
    lblKonst = makeLabel(gbResult, "lblKonst", QStringLiteral("Конституция"), {14, 3});
    lblResultKonst = makeLabel(gbResult, "lblResultKonst", QStringLiteral("lblResultKonst"), {442, 3});
    lblPravoohr = makeLabel(gbResult, "lblPravoohr", QStringLiteral("Правоохранка"), {14, 28});
    lblResultPravoohr =
        makeLabel(gbResult, "lblResultPravoohr", QStringLiteral("lblResultPravoohr"), {442, 28});
    lblOvd = makeLabel(gbResult, "lblOvd", QStringLiteral("ОВД"), {14, 53});
    lblResultOvd = makeLabel(gbResult, "lblResultOvd", QStringLiteral("lblResultOvd"), {442, 53});
    lblKorrup = makeLabel(gbResult, "lblKorrup", QStringLiteral("lblKorrup"), {14, 78});
    lblResultKorrup = makeLabel(gbResult, "lblResultKorrup", QStringLiteral("lblResultKorrup"), {442, 78});
    lblKodeks = makeLabel(gbResult, "lblKodeks", QStringLiteral("lblKodeks"), {14, 103});
    lblResultKodeks = makeLabel(gbResult, "lblResultKodeks", QStringLiteral("lblResultKodeks"), {442, 103});
    // This subject has a caption but no verdict label, so it is absent from the rows below and has
    // no buddy.
    lblLogic = makeLabel(gbResult, "lblLogic", QStringLiteral("lblLogic"), {14, 128});

    btnClose = makeButton(this, "btnClose", QStringLiteral("Выход"), Glyph::Close);
    btnClose->setGeometry(400, 446, 137, 33);
    btnClose->setFont(text);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &TfrmLast::btnCloseClick);

    // Each verdict is named by its subject's caption; its value is the verdict word.
    const std::pair<QLabel*, QLabel*> rows[] = {{lblKonst, lblResultKonst},
                                                {lblPravoohr, lblResultPravoohr},
                                                {lblOvd, lblResultOvd},
                                                {lblKorrup, lblResultKorrup},
                                                {lblKodeks, lblResultKodeks}};
    // The buddy link is also how build finds the verdict that belongs to a caption.
    for (const auto& [caption, verdict] : rows) {
        caption->setBuddy(verdict);
        exposeAsLabelledValue(verdict);
    }

    m_components = {Img,       gbHeader,        lblFirst,    lblStates,         gbFirst,   lblSerName,
                    lblName,   lblLastName,     gbSecond,    lblDolzhnost,      lblZvanie, gbResult,
                    lblKonst,  lblResultKonst,  lblPravoohr, lblResultPravoohr, lblOvd,    lblResultOvd,
                    lblKorrup, lblResultKorrup, lblKodeks,   lblResultKodeks,   lblLogic,  btnClose};
}

void TfrmLast::ChangeLang(const QString& LangSection)
{
    // Later steps dereference this reader, so ChangeLang has to run before captions, grading,
    // sheet and protocol.
    m_langIniFile = std::make_shared<LanguageFile>(
        joinPath(m_environment.programFolder, QStringLiteral("lang/lang.ini")));
    translateScreen(*this, QStringLiteral("frmLast"), m_components, TranslatedKind::Button, *m_langIniFile,
                    LangSection);
}

QString TfrmLast::SchetResult(int a, int b)
{
    // Needs the grader that build makes in step 7; before that, and after FormClose, there is none
    // to call.
    return m_grader->SchetResult(a, b);
}

void TfrmLast::FormCreate()
{
    try {
        build();
    } catch (const Failure& failure) {
        m_environment.boxes->error(failure.message());
    } catch (const std::exception& error) {
        m_environment.boxes->error(QString::fromLocal8Bit(error.what()));
    }
    // Runs after a failed build too. The labels sit in no layout and were sized for their first
    // texts, so without this longer texts would be cut off.
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
}

void TfrmLast::build()
{
    // 1. The overall flag starts true: no subject has been graded yet.
    m_grader.reset();
    // m_test becomes null by itself when the test screen is destroyed. The throw ends in
    // FormCreate's error box, before anything is graded or written.
    if (!m_test)
        throw Failure(QStringLiteral("The test screen is gone; nothing to grade."));
    const ExamState& state = m_test->state();

    // 2. Language of the test.
    ChangeLang(state.str_lang);

    // 3, 4. Picture folder and logo.
    QDir().mkdir(joinPath(m_environment.programFolder, QStringLiteral("img")));
    const LogoPicture logo = loadLogo(m_environment.programFolder, size());
    // A picture wins over an error text; with neither, the background stays as it is and nothing
    // is reported.
    if (!logo.picture.isNull())
        Img->setPicture(logo.picture);
    else if (!logo.error.isEmpty())
        m_environment.boxes->error(logo.error);

    // 5. Texts of the other screens.
    if (m_registration) {
        lblFirst->setText(m_registration->lblFirst->text());
        lblStates->setText(m_registration->lblStates->text());
    }
    lblDolzhnost->setText(m_test->lblDolzhnost->text());
    lblZvanie->setText(m_test->lblZvanie->text());
    lblSerName->setText(m_test->lblSerName->text());
    lblName->setText(m_test->lblName->text());
    lblLastName->setText(m_test->lblLastName->text());

    // 6. Subject captions, in test order.
    QLabel* const captions[] = {lblKonst, lblPravoohr, lblOvd, lblKorrup, lblKodeks, lblLogic};
    // The index pairs a label with a subject, so captions must have as many entries as
    // categories() and the same order.
    for (size_t i = 0; i < categories().size(); ++i) {
        QLabel* caption = captions[i];
        caption->setText(
            m_langIniFile->ReadString(state.str_lang, categories()[i].languageKey(), caption->text()));
        // lblLogic has no buddy and is skipped here.
        if (QWidget* verdict = caption->buddy())
            verdict->setAccessibleName(caption->text());
    }

    // 7. Verdicts, in the grading order.
    const int rankIndex = m_registration ? m_registration->cbbZvanie->currentIndex() : -1;
    // The rank index is -1 when the registration screen is gone or no rank is selected.
    m_grader.emplace(*m_langIniFile, state.str_lang, rankIndex);
    lblResultPravoohr->setText(SchetResult(state.pravoohr, state.result_pravoohr));
    lblResultKonst->setText(SchetResult(state.konst, state.result_konst));
    lblResultOvd->setText(SchetResult(state.ovd, state.result_ovd));
    lblResultKorrup->setText(SchetResult(state.korrup, state.result_korrup));
    lblResultKodeks->setText(SchetResult(state.kodeks, state.result_kodeks));

    // 8. Result sheet: its problems are told and the protocol is written all the same.
    produceSheet();

    // 9. Appeal protocol.
    writeProtocol();
}

// Reads the texts back from this screen's labels and the overall result from the grader, so it
// must follow steps 5 to 7.
void TfrmLast::produceSheet()
{
    const ExamState& state = m_test->state();
    ResultSheetData data;
    data.first = lblFirst->text();
    data.states = lblStates->text();
    data.SerName = lblSerName->text();
    data.Name = lblName->text();
    data.LastName = lblLastName->text();
    data.dolzhnost = lblDolzhnost->text();
    data.zvanie = lblZvanie->text();
    const QLabel* const captions[] = {lblKonst, lblPravoohr, lblOvd, lblKorrup, lblKodeks, lblLogic};
    for (size_t i = 0; i < categories().size(); ++i) {
        data.captions[i] = captions[i]->text();
        data.counts[i] = state.countOf(categories()[i].id);
        data.correct[i] = state.resultOf(categories()[i].id);
    }
    // These follow the caption order, konst first, although pravoohr is graded first. There are
    // five for six captions, as lblLogic has none.
    data.verdicts = {lblResultKonst->text(), lblResultPravoohr->text(), lblResultOvd->text(),
                     lblResultKorrup->text(), lblResultKodeks->text()};
    // Read after the five subjects are graded, since each SchetResult call can still change the
    // overall result.
    data.yesno = m_grader->overallText();
    data.date = QDate::currentDate();
    data.language = state.str_lang;

    std::unique_ptr<Printer> printer = m_environment.makePrinter();
    SheetOutcome outcome;
    {
        // The inner block ends the dialog and the busy cursor before the messages are shown; an
        // application-modal dialog left open would block their boxes.
        QProgressDialog progress;
        progress.setWindowTitle(QStringLiteral("KEVO"));
        progress.setWindowFlag(Qt::WindowCloseButtonHint, false);
        progress.setCancelButton(nullptr);
        progress.setRange(0, 100);
        progress.setMinimumDuration(0);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setAttribute(Qt::WA_QuitOnClose, false);
        // Keeps the dialog open when the value reaches 100, so it lasts until the sheet work
        // returns.
        progress.setAutoClose(false);
        progress.show();
        progress.setValue(0);
        BusyCursor busy;
        // The work runs on this thread. setValue on a modal progress dialog also processes pending
        // events, which lets the dialog repaint meanwhile.
        outcome = produceResultSheet(data, m_environment.programFolder, state.str_lang, *m_langIniFile,
                                     *printer, [&progress](int percent) { progress.setValue(percent); });
    }
    // The path stays empty when no PDF was written, even if the outcome carries messages.
    if (outcome.pdfWritten)
        m_sheetPath = outcome.pdfPath;
    for (const QString& message : std::as_const(outcome.messages))
        m_environment.boxes->error(message);
}

void TfrmLast::writeProtocol()
{
    const ExamState& state = m_test->state();
    const QString serName = lblSerName->text();
    const QString name = lblName->text();
    const QString lastName = lblLastName->text();
    const QStringList lines =
        protocolLines(state, serName, name, lastName, *m_langIniFile, shortDateText(QDate::currentDate(), state.str_lang));
    // The path is stored once the writer has returned; if it throws, the path stays empty and
    // FormCreate shows the error.
    m_protocolPath = writeAppealProtocol(lines, OutputDir(*m_langIniFile), serName, name, lastName,
                                         m_langIniFile.get(), state.str_lang);
}

void TfrmLast::btnCloseClick()
{
    // Goes through closeEvent, so the button and a close request from the window system take the
    // same path.
    close();
}

void TfrmLast::FormClose()
{
    // The grader goes before the reader it was built from.
    m_grader.reset();
    m_langIniFile.reset();
    // Either screen may already be gone; its part is then skipped and the rest still runs.
    if (TfrmTest* test = m_test) {
        test->close();
        test->release();
    }
    if (TfrmSecond* registration = m_registration) {
        registration->show();
        registration->raise();
        registration->activateWindow();
    }
}

void TfrmLast::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_closed)
        return;
    // Set before FormClose, so a further close event that arrives while the other screens change
    // cannot run the hand-over twice.
    m_closed = true;
    FormClose();
    release();
}

void TfrmLast::release()
{
    // Leaves the pointer alone if a newer results screen has already taken it.
    if (frmLast == this)
        frmLast = nullptr;
    // Deletion waits for the event loop, because this runs inside the screen's own closeEvent and
    // the object is still in use.
    deleteLater();
}

} // namespace kevo

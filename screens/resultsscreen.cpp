/*
 * Shows the outcome of a finished examination: header lines, the examinee, and the subjects with
 * their verdicts. The constructor keeps the record and makes the controls with stand-by texts;
 * build() has to follow. It opens the language file through applyLanguage() and then lets
 * showRecord() turn the record and those texts into what the labels say, so the reader in m_texts
 * must exist before showRecord() runs. A failure during the build ends in an error box. Closing
 * drops the reader and emits closed() once.
 */
#include "screens/resultsscreen.h"

#include "core/category.h"
#include "core/failure.h"
#include "output/examinationoutputs.h"
#include "platform/paths.h"
#include "screens/backgroundimage.h"
#include "screens/controls.h"
#include "screens/labelledvalue.h"
#include "questionpanel/screenstyle.h"
#include "screens/screentranslation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace kevo {

namespace {

// Takes a point and not a rectangle: the label's size follows its text, here for the first text
// and again at the end of build().
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint place)
{
    QLabel* label = kevo::makeLabel(parent, name, text);
    label->move(place);
    label->adjustSize();
    return label;
}

} // namespace

ResultsScreen::ResultsScreen(ScreenEnvironment environment, ExamRecord record, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_environment(std::move(environment)),
      m_record(std::move(record))
{
    setObjectName(QStringLiteral("frmLast"));
    setWindowTitle(QStringLiteral("KEVO"));
    // With this attribute off, closing the screen does not count as closing the application's last
    // window, so the program can go on with the next examinee.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont form = font();
    form.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    form.setPointSize(8);
    setFont(form);
    setFixedSize(545, 489);
    makeControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

ResultsScreen::~ResultsScreen() = default;

// The texts given here stay until showRecord() replaces them, and remain on the screen if build()
// fails before that.
void ResultsScreen::makeControls()
{
    // Made before the frames so that they are stacked above it.
    Img = new BackgroundImage(this);
    Img->setObjectName(QStringLiteral("Img"));
    Img->setGeometry(0, 0, 545, 489);

    QFont text = serifFont();
    text.setPointSize(12);
    text.setBold(true);

    gbHeader = makeFrame(this, "gbHeader", {0, 0, 545, 49});
    // Set before the labels are made: they inherit the font, and makeLabel() measures their texts
    // with it.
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
    // The rows are 25 pixels apart, from 3 down to 128, with captions at 14 and verdicts at 442.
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
    // This caption has no verdict label beside it and so gets no buddy; showRecord() allows for
    // that.
    lblLogic = makeLabel(gbResult, "lblLogic", QStringLiteral("lblLogic"), {14, 128});

    btnClose = makeButton(this, "btnClose", QStringLiteral("Выход"), Glyph::Close);
    btnClose->setGeometry(400, 446, 137, 33);
    btnClose->setFont(text);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    // Each verdict is labelled (and described) by its subject's caption; it shows the verdict word.
    const std::pair<QLabel*, QLabel*> rows[] = {{lblKonst, lblResultKonst},
                                                {lblPravoohr, lblResultPravoohr},
                                                {lblOvd, lblResultOvd},
                                                {lblKorrup, lblResultKorrup},
                                                {lblKodeks, lblResultKodeks}};
    for (const auto& [caption, verdict] : rows) {
        // showRecord() also uses this link to get from a caption to its verdict label.
        caption->setBuddy(verdict);
        exposeAsLabelledValue(verdict);
    }

    m_components = {Img,       gbHeader,        lblFirst,    lblStates,         gbFirst,   lblSerName,
                    lblName,   lblLastName,     gbSecond,    lblDolzhnost,      lblZvanie, gbResult,
                    lblKonst,  lblResultKonst,  lblPravoohr, lblResultPravoohr, lblOvd,    lblResultOvd,
                    lblKorrup, lblResultKorrup, lblKodeks,   lblResultKodeks,   lblLogic,  btnClose};
}

// Translates just the window's caption and the button, because the labels get their texts from
// showRecord(). Each call opens a new reader, which stays in m_texts for showRecord() to use.
void ResultsScreen::applyLanguage(const QString& code)
{
    m_texts = std::make_shared<LanguageFile>(m_environment.installation.languageFilePath);
    translateScreen(*this, QStringLiteral("frmLast"), m_components, TranslatedKind::Button, *m_texts, code);
}

void ResultsScreen::build()
{
    // A step that throws skips those after it: if the language file fails, neither the logo nor
    // the record is put in. A logo that merely fails to load comes back as an error text and does
    // not stop the rest.
    try {
        applyLanguage(m_record.language);
        // The result is ignored, since mkdir() also returns false for a folder that is already
        // there.
        QDir().mkdir(joinPath(m_environment.installation.programFolder, QStringLiteral("img")));
        const LogoPicture logo =
            loadLogo(m_environment.installation.programFolder, size(), m_record.language);
        if (!logo.picture.isNull())
            Img->setPicture(logo.picture);
        else if (!logo.error.isEmpty())
            m_environment.boxes->error(logo.error);
        showRecord();
    } catch (const Failure& failure) {
        m_environment.boxes->error(failure.message());
    } catch (const std::exception& error) {
        // what() gives plain bytes, read here in the system's local encoding.
        m_environment.boxes->error(QString::fromLocal8Bit(error.what()));
    }
    // The search goes through the whole widget tree, so labels inside the frames are found too. It
    // runs after a failure as well, when some labels may still hold their first texts.
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
}

// Dereferences m_texts, so applyLanguage() must have run before.
void ResultsScreen::showRecord()
{
    // The sheet's texts are the screen's texts.
    const ResultSheetData shown = sheetDataOf(m_record, *m_texts);
    lblFirst->setText(shown.first);
    lblStates->setText(shown.states);
    lblSerName->setText(shown.examinee.surname);
    lblName->setText(shown.examinee.name);
    lblLastName->setText(shown.examinee.patronymic);
    lblDolzhnost->setText(shown.examinee.position);
    lblZvanie->setText(shown.examinee.rankText);

    // The order has to be that of categories(), because both arrays are read with the same index.
    // The loop's bound comes from categories(), so a seventh subject would need a seventh label
    // here first.
    QLabel* const captions[] = {lblKonst, lblPravoohr, lblOvd, lblKorrup, lblKodeks, lblLogic};
    for (size_t i = 0; i < categories().size(); ++i) {
        captions[i]->setText(shown.captions[i]);
        // Null for lblLogic, which has no verdict label to describe.
        if (QWidget* verdict = captions[i]->buddy())
            verdict->setAccessibleDescription(shown.captions[i]);
    }
    // Same subject order as the captions, without lblLogic; shown.verdicts may hold at most these
    // five.
    QLabel* const verdicts[] = {lblResultKonst, lblResultPravoohr, lblResultOvd, lblResultKorrup,
                                lblResultKodeks};
    for (size_t i = 0; i < shown.verdicts.size(); ++i)
        verdicts[i]->setText(shown.verdicts[i]);
}

void ResultsScreen::closeEvent(QCloseEvent* event)
{
    event->accept();
    // close() can reach a screen that is closed already. The flag is set before the signal goes
    // out, so a receiver that closes the screen again ends here and closed() is not emitted twice.
    if (m_closed)
        return;
    m_closed = true;
    m_texts.reset();
    Q_EMIT closed();
}

} // namespace kevo

/*
 * Builds the form where an examinee types surname, name, patronymic and position, picks a rank and
 * a language, and passes the entries on by signal. The constructor places and connects the
 * controls; create() has to follow, since it applies the first language, which also sizes the
 * labels, and loads the logo. Edits and rank changes run updateStartButton(), which gates the
 * start button, while the language buttons run applyLanguage(), which refills the ranks and
 * empties the position. Start packs the fields with registration() and emits startRequested();
 * closing emits closed(). The visibility of lblClaim is shared state: while it is shown,
 * updateStartButton() keeps the start button disabled.
 */
#include "screens/registrationscreen.h"

#include "core/examinee.h"
#include "output/outputdir.h"
#include "platform/paths.h"
#include "screens/backgroundimage.h"
#include "screens/controls.h"
#include "screens/labelledvalue.h"
#include "questionpanel/screenstyle.h"
#include "screens/screentranslation.h"
#include "screens/uppercaseedit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>

namespace kevo {

namespace {

// The place is measured from the parent's corner, so a label in a frame moves with the frame. The
// call inside is qualified because a plain makeLabel would stop at this four-argument function and
// not reach the shared one.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect place)
{
    QLabel* label = kevo::makeLabel(parent, name, text);
    label->setGeometry(place);
    return label;
}

// Makes an UpperCaseEdit but hands it out as QLineEdit, the type of the members and of the signals
// connected later. The parent owns it.
QLineEdit* makeEdit(QWidget* parent, const char* name, QRect place)
{
    auto* edit = new UpperCaseEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    return edit;
}

// Adds a fixed place to the shared helper's button, as makeLabel() above does for labels.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect place, Glyph glyph)
{
    QPushButton* button = kevo::makeButton(parent, name, text, glyph);
    button->setGeometry(place);
    return button;
}

// A label names its field: buddy, and the field's accessible name is the label's text.
void nameField(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    // The text is copied as it stands now; a later change of the label's text does not reach the
    // field's accessible name through this call.
    field->setAccessibleName(label->text());
}

} // namespace

// The environment is moved into its member first, because makeControls() already reads the program
// folder from there.
RegistrationScreen::RegistrationScreen(ScreenEnvironment environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("frmSecond"));
    setWindowTitle(QStringLiteral("KEVO"));
    setFixedSize(523, 453);
    // Set before makeControls(), where the radio buttons' size hints are measured with the
    // inherited font.
    setFont(serifPixelFont(16, true));
    makeControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        // On a desktop of 1920 x 1040 at the origin the centres are (959, 519) and (261, 226), so
        // the window goes to (698, 293).
        move(desktop.center() - rect().center());
    }
    // Stands until applyLanguage() replaces it with a new reader.
    m_langIniFile = std::make_unique<LanguageFile>(m_environment.installation.languageFilePath);
}

RegistrationScreen::~RegistrationScreen() = default;

// The connections come last, so that filling the rank list and checking a language button here
// does not run slots that touch controls not yet made.
void RegistrationScreen::makeControls()
{
    // Made first: siblings made later are stacked above it, so the picture lies behind the frames.
    Image1 = new BackgroundImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 523, 453);
    // The emblem is drawn while the rest is built, unless the office's logo will stand in its
    // place (a logo that cannot be loaded leaves the emblem, drawn then at the first paint).
    const QString logo = joinPath(m_environment.installation.programFolder,
                                  QDir::toNativeSeparators(QStringLiteral("img/logo.jpg")));
    if (!QFileInfo(logo).isFile())
        Image1->prepareEmblem();

    GroupBox1 = makeFrame(this, "GroupBox1", {255, 8, 258, 59});
    lblFirst = makeLabel(GroupBox1, "lblFirst", QStringLiteral("ЗАРМ"), {14, 7, 32, 19});
    lblStates = makeLabel(GroupBox1, "lblStates", QStringLiteral("Нелдорская область"), {14, 32, 179, 19});
    for (QLabel* header : {lblFirst, lblStates}) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
        header->setPalette(palette);
    }

    gbFio = makeFrame(this, "gbFio", {8, 8, 241, 177});
    lblSerName = makeLabel(gbFio, "lblSerName", QStringLiteral("Фамилия:"), {8, 3, 74, 19});
    EdSerName = makeEdit(gbFio, "EdSerName", {8, 28, 225, 27});
    lblName = makeLabel(gbFio, "lblName", QStringLiteral("Имя:"), {8, 61, 37, 19});
    EdName = makeEdit(gbFio, "EdName", {8, 87, 225, 27});
    lblLastName = makeLabel(gbFio, "lblLastName", QStringLiteral("Очество:"), {8, 119, 66, 19});
    EdLastName = makeEdit(gbFio, "EdLastName", {8, 139, 225, 27});

    GroupBox2 = makeFrame(this, "GroupBox2", {8, 191, 505, 122});
    lblZvanie = makeLabel(GroupBox2, "lblZvanie", QStringLiteral("Звание:"), {8, 3, 56, 19});
    cbbZvanie = new QComboBox(GroupBox2);
    cbbZvanie->setObjectName(QStringLiteral("cbbZvanie"));
    cbbZvanie->setGeometry(3, 24, 281, 27);
    cbbZvanie->setEditable(false);
    // These fourteen designed entries stand until applyLanguage() swaps in the fifteen of
    // rankList().
    cbbZvanie->addItems(
        {QStringLiteral("Ефрейтор"), QStringLiteral("Рядовой полиции"), QStringLiteral("Младший сержант"),
         QStringLiteral("Сержант"), QStringLiteral("Старший сержант"), QStringLiteral("Старшина"),
         QStringLiteral("Младший лейтенант"), QStringLiteral("Лейтенант"),
         QStringLiteral("Старший лейтенант"), QStringLiteral("Капитан"), QStringLiteral("Майор"),
         QStringLiteral("Подполковник"), QStringLiteral("Полковник"), QStringLiteral("Генерал-майор")});
    // Adding entries to an empty combo box selects the first one; -1 undoes that, so the rank
    // counts as missing until it is chosen.
    cbbZvanie->setCurrentIndex(-1);
    lblDolzhnost = makeLabel(GroupBox2, "lblDolzhnost", QStringLiteral("Должность:"), {8, 57, 85, 19});
    EdDolzhnost = makeEdit(GroupBox2, "EdDolzhnost", {3, 82, 486, 27});

    btnStart = makeButton(this, "btnStart", QStringLiteral("Тестті бастау / Начать тестирование"),
                          {103, 366, 321, 33}, Glyph::Start);
    btnStart->setEnabled(false);
    // Left out of m_components, so applyLanguage() neither translates nor resizes it; its text and
    // place come from showClaimWaiting().
    lblClaim = kevo::makeLabel(this, "lblClaim", QString());
    lblClaim->setWordWrap(true);
    lblClaim->setTextFormat(Qt::PlainText);
    lblClaim->setAlignment(Qt::AlignCenter);
    lblClaim->setFont(serifPixelFont(13, true));
    lblClaim->hide();
    btnClose =
        makeButton(this, "btnClose", QStringLiteral("Шығу / Выход"), {345, 417, 168, 28}, Glyph::Close);

    grpLang = makeFrame(this, "grpLang", {255, 80, 258, 74});
    kz = new QRadioButton(QStringLiteral("Қазақша"), grpLang);
    kz->setObjectName(QStringLiteral("kz"));
    kz->setGeometry(8, 15, 113, 17);
    // Sharing the parent grpLang makes the two buttons exclude each other. No slot is connected
    // yet, so this check applies no language; create() does that.
    kz->setChecked(true);
    ru = new QRadioButton(QStringLiteral("Русский"), grpLang);
    ru->setObjectName(QStringLiteral("ru"));
    ru->setGeometry(8, 43, 113, 17);
    // The listed height of 17 pixels is too low for 16-pixel text beside an indicator: give it room.
    for (QRadioButton* button : {kz, ru})
        button->resize(qMax(113, button->sizeHint().width()), qMax(17, button->sizeHint().height()));

    nameField(lblSerName, EdSerName);
    nameField(lblName, EdName);
    nameField(lblLastName, EdLastName);
    nameField(lblZvanie, cbbZvanie);
    exposeAsLabelledValue(cbbZvanie);
    nameField(lblDolzhnost, EdDolzhnost);
    // The labels are sized to their texts by create() (applyLanguage), once the language's texts
    // are in: sizing the designed texts here too laid out every text twice, and sized the hidden
    // claim label, whose place showClaimWaiting() sets, with a font of its own.

    setTabOrder(EdSerName, EdName);
    // Each pair starts with the widget that ended the pair before: setTabOrder() puts its second
    // widget behind its first, so the chain has to be built from front to back.
    setTabOrder(EdName, EdLastName);
    setTabOrder(EdLastName, cbbZvanie);
    setTabOrder(cbbZvanie, EdDolzhnost);
    setTabOrder(EdDolzhnost, btnStart);
    setTabOrder(btnStart, btnClose);
    setTabOrder(btnClose, ru);
    setTabOrder(ru, kz);

    m_components = {Image1,     GroupBox2, lblZvanie,   lblDolzhnost, cbbZvanie, EdDolzhnost, gbFio,
                    lblSerName, lblName,   lblLastName, EdSerName,    EdName,    EdLastName,  btnClose,
                    btnStart,   GroupBox1, lblFirst,    lblStates,    grpLang,   ru,          kz};

    // textChanged also comes from clear() and setText(), not just from typing, so the start button
    // follows emptied fields too.
    for (QLineEdit* edit : {EdSerName, EdName, EdLastName, EdDolzhnost})
        connect(edit, &QLineEdit::textChanged, this, &RegistrationScreen::updateStartButton);
    connect(cbbZvanie, &QComboBox::currentIndexChanged, this, &RegistrationScreen::updateStartButton);
    // A switch toggles both buttons, one off and one on; the test lets the one turned on apply its
    // language, so the work is done once.
    connect(kz, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            applyLanguage(QStringLiteral("kz"));
    });
    connect(ru, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            applyLanguage(QStringLiteral("ru"));
    });
    connect(btnStart, &QPushButton::clicked, this, &RegistrationScreen::start);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// A code other than "kz" gets the Russian list. Ten entries by language are followed by five
// common ones, so an index means the same rank in both: 3 is "АҒА СЕРЖАНТ" or "СТАРШИЙ СЕРЖАНТ",
// 10 is "КАПИТАН". registration() hands the index on, so an entry added or moved in one list has
// to be added or moved in the other.
QStringList RegistrationScreen::rankList(const QString& code)
{
    QStringList ranks;
    if (code == QLatin1String("kz")) {
        ranks = {QStringLiteral("ҚАТАРДАҒЫ"),     QStringLiteral("КІШІ СЕРЖАНТ"),
                 QStringLiteral("СЕРЖАНТ"),       QStringLiteral("АҒА СЕРЖАНТ"),
                 QStringLiteral("СТАРШИНА"),      QStringLiteral("ПРАПОРЩИК"),
                 QStringLiteral("АҒА ПРАПОРЩИК"), QStringLiteral("КІШІ ЛЕЙТЕНАНТ"),
                 QStringLiteral("ЛЕЙТЕНАНТ"),     QStringLiteral("АҒА ЛЕЙТЕНАНТ")};
    } else {
        ranks = {QStringLiteral("РЯДОВОЙ"),           QStringLiteral("МЛАДШИЙ СЕРЖАНТ"),
                 QStringLiteral("СЕРЖАНТ"),           QStringLiteral("СТАРШИЙ СЕРЖАНТ"),
                 QStringLiteral("СТАРШИНА"),          QStringLiteral("ПРАПОРЩИК"),
                 QStringLiteral("СТАРШИЙ ПРАПОРЩИК"), QStringLiteral("МЛАДШИЙ ЛЕЙТЕНАНТ"),
                 QStringLiteral("ЛЕЙТЕНАНТ"),         QStringLiteral("СТАРШИЙ ЛЕЙТЕНАНТ")};
    }
    ranks << QStringLiteral("КАПИТАН") << QStringLiteral("МАЙОР") << QStringLiteral("ПОДПОЛКОВНИК")
          << QStringLiteral("ПОЛКОВНИК") << QStringLiteral("ГЕНЕРАЛ-МАЙОР");
    return ranks;
}

void RegistrationScreen::create()
{
    // Matches the button checked in makeControls(), so that registration() and the texts agree
    // from the start.
    applyLanguage(QStringLiteral("kz"));
    // mkdir() also returns false when the folder exists, so its result would not tell a failure
    // apart and is not looked at.
    QDir().mkdir(joinPath(m_environment.installation.programFolder, QStringLiteral("img")));
    const LogoPicture logo = loadLogo(m_environment.installation.programFolder, size(), QStringLiteral("kz"));
    // With neither a picture nor an error text, the emblem stays and nothing is reported.
    if (!logo.picture.isNull())
        Image1->setPicture(logo.picture);
    else if (!logo.error.isEmpty())
        m_environment.boxes->error(logo.error);
}

void RegistrationScreen::clearEntries()
{
    EdSerName->clear();
    EdName->clear();
    EdLastName->clear();
    cbbZvanie->setCurrentIndex(-1);
    EdDolzhnost->clear();
    // Fields that were empty already send no signal, so the button is settled here as well.
    btnStart->setEnabled(false);
}

// Surname, name and patronymic survive a change of language; rank and position have to be given
// again.
void RegistrationScreen::applyLanguage(const QString& code)
{
    m_langIniFile = std::make_unique<LanguageFile>(m_environment.installation.languageFilePath);
    translateScreen(*this, QStringLiteral("frmSecond"), m_components,
                    TranslatedKind::Button | TranslatedKind::Label, *m_langIniFile, code);
    // Runs after the translation, since the new texts decide the widths. The const view keeps the
    // loop from detaching the list.
    for (QObject* component : std::as_const(m_components)) {
        if (auto* label = qobject_cast<QLabel*>(component))
            label->adjustSize();
    }

    // Folders: failures are not reported here; the step that needs a folder meets them.
    ensureOutputFolders(m_environment.installation.outputDir);
    forceDirectories(
        joinPath(m_environment.installation.programFolder, QStringLiteral("subdivision/") + code));

    // While the list is refilled its first rank is selected for a moment, and with the other
    // fields given the signal enables the start button. Setting -1 and the last line of this
    // method take that back.
    cbbZvanie->clear();
    cbbZvanie->addItems(rankList(code));
    cbbZvanie->setCurrentIndex(-1);
    EdDolzhnost->clear();
    btnStart->setEnabled(false);
}

void RegistrationScreen::updateStartButton()
{
    // isVisibleTo() asks whether the label would show if the screen did, so the block also holds
    // while the screen itself is hidden.
    if (lblClaim->isVisibleTo(this)) {
        btnStart->setEnabled(false);
        return;
    }
    const bool full = !EdSerName->text().isEmpty() && !EdName->text().isEmpty() &&
                      !EdLastName->text().isEmpty() && cbbZvanie->currentIndex() != -1 &&
                      !EdDolzhnost->text().isEmpty();
    btnStart->setEnabled(full);
}

void RegistrationScreen::showClaimWaiting(const QString& text)
{
    lblClaim->setText(text);
    lblClaim->setAccessibleName(text);
    // The rank's frame ends at 191 + 122 = 313 and the button begins at 366; 316 + 48 = 364 keeps
    // the label clear of both.
    lblClaim->setGeometry(8, 316, 505, 48); // between the rank's frame and the start button
    lblClaim->show();
    // Showing the label sends none of the signals that run updateStartButton(), so the button is
    // disabled directly.
    btnStart->setEnabled(false);
}

// The label has to be hidden before updateStartButton() runs, which would otherwise leave the
// button disabled.
void RegistrationScreen::hideClaimWaiting()
{
    lblClaim->hide();
    lblClaim->clear();
    updateStartButton();
}

// Takes the texts as typed, without trimming. With no rank chosen, rankIndex is -1 and rankText is
// empty.
Registration RegistrationScreen::registration() const
{
    Registration r;
    r.kazakh = kz->isChecked();
    r.surname = EdSerName->text();
    r.name = EdName->text();
    r.patronymic = EdLastName->text();
    r.position = EdDolzhnost->text();
    r.rankText = cbbZvanie->currentText();
    r.rankIndex = cbbZvanie->currentIndex();
    return r;
}

// Makes no check of its own: it relies on the start button being disabled while an entry is
// missing, and a direct call sends whatever the fields hold.
void RegistrationScreen::start()
{
    Q_EMIT startRequested(registration());
}

void RegistrationScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored; the entries typed so far must survive that.
    if (!event->spontaneous()) {
        clearEntries();
        // The next examinee types at once, and no stray Enter reaches a button that ends the program.
        EdSerName->setFocus(Qt::OtherFocusReason);
    }
}

// The close button and a close from the window system both arrive here, so either way closed() is
// emitted.
void RegistrationScreen::closeEvent(QCloseEvent* event)
{
    event->accept();
    Q_EMIT closed();
}

} // namespace kevo

/*
 * Puts each question of the office's window to the person as a modal Qt dialog and turns the
 * outcome into a plain value. The three button questions go through one helper, ask(), which
 * returns the index of the clicked button; its callers map that index to an enum or a bool, so the
 * order of the button texts carries the meaning. File, item and text prompts use Qt's static
 * dialogs, where cancelling comes back as an empty string, -1 or false.
 */
#include "officescreens/officedialogs.h"

#include "exchange/exchangeformat.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace kevo {

namespace {

// A box with the given buttons, the first the default and the last the escape; the index chosen.
int ask(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons)
{
    // The list must not be empty, because first() and last() below need a button.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    // Plain text keeps a path or message containing markup characters from being rendered as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> made;
    for (int i = 0; i < buttons.size(); ++i)
        made << box.addButton(buttons[i],
                              i == buttons.size() - 1 ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    box.setDefaultButton(made.first());
    box.setEscapeButton(made.last());
    box.exec();
    // Escape counts as a click on the last button, so with three buttons it returns 2.
    return int(made.indexOf(static_cast<QPushButton*>(box.clickedButton())));
}

} // namespace

OfficeDialogs::Unsaved WidgetOfficeDialogs::askUnsaved(QWidget* parent, const QString& title,
                                                       const QString& text, const QStringList& buttons)
{
    // Expects three buttons in the order save, discard, cancel. With only two, Escape would return
    // 1 and be read as Discard.
    switch (ask(parent, title, text, buttons)) {
    case 0:
        return Unsaved::Save;
    case 1:
        return Unsaved::Discard;
    default:
        return Unsaved::Cancel;
    }
}

OfficeDialogs::ChangedOnDisk WidgetOfficeDialogs::askChangedOnDisk(QWidget* parent, const QString& title,
                                                                   const QString& text,
                                                                   const QStringList& buttons)
{
    // The same convention: 0 overwrites, 1 reloads, and anything else, Escape included, cancels.
    switch (ask(parent, title, text, buttons)) {
    case 0:
        return ChangedOnDisk::Overwrite;
    case 1:
        return ChangedOnDisk::Reload;
    default:
        return ChangedOnDisk::Cancel;
    }
}

void WidgetOfficeDialogs::tell(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString WidgetOfficeDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QString WidgetOfficeDialogs::chooseSource(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getOpenFileName(parent, title, start, QStringLiteral("*.txt"));
}

QString WidgetOfficeDialogs::choosePdf(QWidget* parent, const QString& title, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, title, suggested, QStringLiteral("*.pdf"));
}

int WidgetOfficeDialogs::chooseItem(QWidget* parent, const QString& title, const QString& label,
                                    const QStringList& items)
{
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, title, label, items, 0, false, &ok);
    // getItem returns the text and not its position, so the index is looked up again; if two items
    // read the same, the first one's index is returned.
    return ok ? int(items.indexOf(chosen)) : -1;
}

bool OfficeDialogs::run(QDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

QString WidgetOfficeDialogs::chooseImportFile(QWidget* parent, const QString& title, const QString& start)
{
    QStringList patterns;
    for (const ExchangeFormat* format : exchangeFormats()) {
        for (const QString& suffix : format->suffixes()) {
            // Formats may share a suffix, and each pattern is listed once. Suffixes "csv" and
            // "txt" give the filter "*.csv *.txt;;*", whose second part shows every file.
            if (!patterns.contains(QStringLiteral("*.") + suffix))
                patterns << QStringLiteral("*.") + suffix;
        }
    }
    return QFileDialog::getOpenFileName(parent, title, start,
                                        patterns.join(QLatin1Char(' ')) + QStringLiteral(";;*"));
}

QString WidgetOfficeDialogs::chooseKeyFile(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getOpenFileName(parent, title, start);
}

bool WidgetOfficeDialogs::askPassphrase(QWidget* parent, const QString& title, const QString& label,
                                        QByteArray& passphrase)
{
    bool ok = false;
    QString typed = QInputDialog::getText(parent, title, label, QLineEdit::Password, QString(), &ok);
    // Written before the outcome is known, so the caller's array is replaced on cancel too. The
    // conversion has to precede the fill, which leaves only spaces in typed.
    passphrase = typed.toUtf8();
    typed.fill(QLatin1Char(' '));
    // An empty passphrase that was confirmed counts as a cancel.
    return ok && !passphrase.isEmpty();
}

bool WidgetOfficeDialogs::confirm(QWidget* parent, const QString& title, const QString& text,
                                  const QStringList& buttons)
{
    // Needs at least two buttons: with a single one, Escape would return 0 and count as yes.
    return ask(parent, title, text, buttons) == 0;
}

void WidgetOfficeDialogs::openFolder(QWidget* parent, const QString& folder)
{
    (void)parent;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace kevo

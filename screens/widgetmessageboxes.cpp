#include "screens/widgetmessageboxes.h"

#include <QApplication>
#include <QMessageBox>

namespace kevo {

namespace {

void showBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    // Messages carry typed names and paths: shown as they stand, never as markup.
    box.setTextFormat(Qt::PlainText);
    // A box must never end the program when it is the only window on view.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.exec();
}

} // namespace

void WidgetMessageBoxes::information(const QString& caption, const QString& text)
{
    showBox(QMessageBox::Information, caption, text);
}

void WidgetMessageBoxes::error(const QString& text)
{
    showBox(QMessageBox::Critical, QStringLiteral("KEVO"), text);
}

} // namespace kevo

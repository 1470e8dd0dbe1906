/*
 * Replaces a screen's captions with texts of the language file, recognising each component by its
 * widget class and reading only the kinds asked for.
 */
#include "screens/screentranslation.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace kevo {

void translateScreen(QWidget& window, const QString& formName, const QList<QObject*>& components,
                     TranslatedKinds kinds, const TextSource& texts, const QString& section)
{
    window.setWindowTitle(texts.ReadString(section, formName, window.windowTitle()));
    for (QObject* component : components) {
        // Joined without a separator: form frmTest and component btnNext give the key
        // frmTestbtnNext.
        const QString key = formName + component->objectName();
        if (kinds.testFlag(TranslatedKind::Button)) {
            if (auto* button = qobject_cast<QPushButton*>(component))
                button->setText(texts.ReadString(section, key, button->text()));
        }
        if (kinds.testFlag(TranslatedKind::Label)) {
            if (auto* label = qobject_cast<QLabel*>(component)) {
                label->setText(texts.ReadString(section, key, label->text()));
                // Read back from the label after setText, so the field is named by the words on
                // view, whether translated or left as they were.
                if (label->buddy())
                    label->buddy()->setAccessibleName(label->text());
            }
        }
        if (kinds.testFlag(TranslatedKind::GroupBox)) {
            if (auto* group = qobject_cast<QGroupBox*>(component))
                group->setTitle(texts.ReadString(section, key, group->title()));
        }
    }
}

} // namespace kevo

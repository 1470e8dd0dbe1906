#include "screens/labelledvalue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QVariant>

namespace kevo {

namespace {

const char kLabelledValue[] = "kevoLabelledValue";

class LabelledValueAccessible : public QAccessibleWidget
{
public:
    LabelledValueAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (kind == QAccessible::Value || kind == QAccessible::Name)
            return shown();
        return QAccessibleWidget::text(kind);
    }

private:
    QString shown() const
    {
        if (const auto* list = qobject_cast<const QComboBox*>(widget()))
            return list->currentText();
        if (const auto* label = qobject_cast<const QLabel*>(widget()))
            return label->text();
        return {};
    }
};

QAccessibleInterface* labelledValueFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType() || !object->property(kLabelledValue).toBool())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (qobject_cast<QComboBox*>(widget))
        return new LabelledValueAccessible(widget, QAccessible::ComboBox);
    if (qobject_cast<QLabel*>(widget))
        return new LabelledValueAccessible(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

void exposeAsLabelledValue(QWidget* control)
{
    static const bool installed = [] {
        QAccessible::installFactory(labelledValueFactory);
        return true;
    }();
    (void)installed;
    control->setProperty(kLabelledValue, true);
    // An interface made before (by an accessibility event of the control's own) is dropped, so the
    // next query makes the labelled one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(control);
    if (made && !dynamic_cast<LabelledValueAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace kevo

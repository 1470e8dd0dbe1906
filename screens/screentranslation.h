#pragma once

#include "core/textsource.h"

#include <QFlags>
#include <QList>
#include <QString>

class QObject;
class QWidget;

namespace kevo {

// The kinds of component whose captions a screen translates.
enum class TranslatedKind {
    Button = 0x1,   // QPushButton: its text
    Label = 0x2,    // QLabel: its text
    GroupBox = 0x4, // QGroupBox: its title
};
Q_DECLARE_FLAGS(TranslatedKinds, TranslatedKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(TranslatedKinds)

// Translates a screen by the key scheme of the language file: the window caption by key
// formName, then each component of the given kinds, in the order given, by key formName joined
// directly with its object name. The default of every read is the text shown at that moment, so a
// missing key leaves the text as it is. A label that names a field (its buddy) passes its new
// text on as the field's accessible name. Components of other kinds are never read or touched.
void translateScreen(QWidget& window, const QString& formName, const QList<QObject*>& components,
                     TranslatedKinds kinds, const TextSource& texts, const QString& section);

} // namespace kevo

#include "register/sittingrow.h"

#include "platform/textrules.h"

namespace kevo {

QString sittingKey(const QString& surname, const QString& name, const QString& patronymic)
{
    return examineeFileName(surname, name, patronymic, QString());
}

} // namespace kevo

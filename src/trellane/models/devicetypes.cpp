/*
 * Maps device type codes to model names through a fixed table, with a fallback name for any code
 * the table lacks.
 */
#include "trellane/models/devicetypes.h"

const QList<CodeName> DeviceModelTable = {
    {static_cast<int>(tl::DeviceTypes::M31T), QStringLiteral("M31T")},
    {static_cast<int>(tl::DeviceTypes::M33P), QStringLiteral("M33P")},
    {static_cast<int>(tl::DeviceTypes::M33V), QStringLiteral("M33V")},
};

QString deviceTypeName(int type)
{
    const QString name = nameOfCode(DeviceModelTable, type);
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

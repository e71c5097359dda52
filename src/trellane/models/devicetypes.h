#pragma once

#include "common/models/tables.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace tl
{

// Device model codes of the system program's device table.
enum class DeviceTypes : int32_t { M31T = 0, M33P = 1, M33V = 2 };

} // namespace tl

// The system program's device models, {type, model name} in the order of
// tl::DeviceTypes. These names differ from the preset model's device-type
// names, which the scanner uses for display names.
extern const QList<CodeName> DeviceModelTable;

// The model name of a device type; "Unknown" for a type the table lacks.
QString deviceTypeName(int type);

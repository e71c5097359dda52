#pragma once

#include <QMetaType>

#include <cstdint>

namespace tl
{

// The page of the scene widget, and the mode of racks and groups. Stored in
// scene files by value.
enum class ProgramMode : int32_t { Setup = 0, System = 1 };

// What the rack rows show on the Setup page. Stored by value.
enum class SetupViewModes : int32_t { Preset = 0, IpAddr = 1, Input = 2, Output = 3, Routing = 4, Status = 5 };

// What the rack rows show on the System page. Stored by value.
enum class SysViewModes : int32_t { Preset = 0, Mute = 1, Input = 2, Output = 3, Gain = 4, Delay = 5, Polarity = 6 };

// Whether a stored number names a value of the enumeration.
constexpr bool isProgramMode(int value)
{
    return value >= 0 && value <= 1;
}

constexpr bool isSetupViewMode(int value)
{
    return value >= 0 && value <= 5;
}

constexpr bool isSysViewMode(int value)
{
    return value >= 0 && value <= 6;
}

// The mode a view shows for a stored one. Scene files keep whatever number
// they hold; the scene widget offers a button per mode except Mute, and a
// mode without a button shows as the default one.
constexpr ProgramMode shownProgramMode(ProgramMode mode)
{
    return isProgramMode(static_cast<int>(mode)) ? mode : ProgramMode::Setup;
}

constexpr SetupViewModes shownViewMode(SetupViewModes mode)
{
    return isSetupViewMode(static_cast<int>(mode)) ? mode : SetupViewModes::Preset;
}

constexpr SysViewModes shownSysViewMode(SysViewModes mode)
{
    return isSysViewMode(static_cast<int>(mode)) && mode != SysViewModes::Mute ? mode : SysViewModes::Preset;
}

} // namespace tl

// Carried by the scene widget's signals (and through queued connections).
Q_DECLARE_METATYPE(tl::ProgramMode)
Q_DECLARE_METATYPE(tl::SetupViewModes)
Q_DECLARE_METATYPE(tl::SysViewModes)

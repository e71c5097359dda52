/*
 * Reads and writes the user's INI file through a single QSettings. Grouped values (parameter
 * ranges and geometry) are accessed between beginGroup and endGroup, so their keys land under the
 * given group. Ranges, geometry and the pass phrase are synced as soon as they are set. The
 * working folder and the broadcast mode reach the file when QSettings syncs on its own or sync is
 * called.
 */
#include "common/models/appsettings.h"

#include <QCoreApplication>

namespace
{
const QString keyMinValue = QStringLiteral("min_value");
const QString keyMaxValue = QStringLiteral("max_value");
const QString keyTuningMinValue = QStringLiteral("tuning_min_value");
const QString keyTuningMaxValue = QStringLiteral("tuning_max_value");
const QString keySuffix = QStringLiteral("suffix");
const QString keyStep = QStringLiteral("step");
const QString keyGeometry = QStringLiteral("geometry");
const QString keyWorkingFolder = QStringLiteral("working_folder");
const QString keyUseLimitedBroadcast = QStringLiteral("use_limited_bcast");
const QString keyPresetPassPhrase = QStringLiteral("preset_pass_phrase");

// Existing preset files were sealed with this pass phrase; it stays the
// default so they keep opening.
const QString builtInPassPhrase = QStringLiteral("tLw8Rmzq7pXdHy2nKc5vbjTo9gfaWsEu3iQeZ");
} // namespace

AppSettings::AppSettings()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                 QCoreApplication::applicationName())
{
}

AppSettings& AppSettings::instance()
{
    static AppSettings settings;
    return settings;
}

ParamRange AppSettings::paramRange(const QString& key, const ParamRange& defaults)
{
    m_settings.beginGroup(key);
    // A stored range is used only when all six keys exist. If any key is missing, the defaults are
    // returned and written back, so the file gains a complete group that can be edited.
    const bool complete = m_settings.contains(keyMinValue) && m_settings.contains(keyMaxValue) &&
                          m_settings.contains(keyTuningMinValue) &&
                          m_settings.contains(keyTuningMaxValue) && m_settings.contains(keySuffix) &&
                          m_settings.contains(keyStep);
    if (complete) {
        ParamRange range;
        range.minValue = m_settings.value(keyMinValue).toFloat();
        range.maxValue = m_settings.value(keyMaxValue).toFloat();
        range.tuningMinValue = m_settings.value(keyTuningMinValue).toFloat();
        range.tuningMaxValue = m_settings.value(keyTuningMaxValue).toFloat();
        range.suffix = m_settings.value(keySuffix).toString().toStdString();
        // The step is read as a double, the other numbers as floats.
        range.step = m_settings.value(keyStep).toDouble();
        m_settings.endGroup();
        return range;
    }
    // The group is closed before saveParamRange, which opens it again itself.
    m_settings.endGroup();
    saveParamRange(key, defaults);
    return defaults;
}

void AppSettings::saveParamRange(const QString& key, const ParamRange& range)
{
    m_settings.beginGroup(key);
    m_settings.setValue(keyMinValue, static_cast<double>(range.minValue));
    m_settings.setValue(keyMaxValue, static_cast<double>(range.maxValue));
    m_settings.setValue(keyTuningMinValue, static_cast<double>(range.tuningMinValue));
    m_settings.setValue(keyTuningMaxValue, static_cast<double>(range.tuningMaxValue));
    m_settings.setValue(keySuffix, QString::fromStdString(range.suffix));
    m_settings.setValue(keyStep, range.step);
    m_settings.endGroup();
    // Synced at once, so the file holds the range as soon as it is saved.
    m_settings.sync();
}

QByteArray AppSettings::windowGeometry(const QString& group, const QByteArray& defaultValue)
{
    m_settings.beginGroup(group);
    // Returns defaultValue when the group has no geometry key.
    const QByteArray value = m_settings.value(keyGeometry, defaultValue).toByteArray();
    m_settings.endGroup();
    return value;
}

void AppSettings::setWindowGeometry(const QString& group, const QByteArray& value)
{
    m_settings.beginGroup(group);
    m_settings.setValue(keyGeometry, value);
    m_settings.endGroup();
    m_settings.sync();
}

QString AppSettings::workingFolder()
{
    // Returns an empty string when no folder is stored.
    return m_settings.value(keyWorkingFolder, QString()).toString();
}

void AppSettings::setWorkingFolder(const QString& folder)
{
    m_settings.setValue(keyWorkingFolder, folder);
}

bool AppSettings::useLimitedBroadcast()
{
    // Limited broadcast is on unless the file turns it off.
    return m_settings.value(keyUseLimitedBroadcast, true).toBool();
}

void AppSettings::setUseLimitedBroadcast(bool value)
{
    m_settings.setValue(keyUseLimitedBroadcast, value);
}

QString AppSettings::presetPassPhrase()
{
    // A stored phrase takes precedence. Reading the built-in default never writes it to the file.
    return m_settings.value(keyPresetPassPhrase, builtInPassPhrase).toString();
}

void AppSettings::setPresetPassPhrase(const QString& passPhrase)
{
    m_settings.setValue(keyPresetPassPhrase, passPhrase);
    m_settings.sync();
}

QString AppSettings::fileName() const
{
    return m_settings.fileName();
}

void AppSettings::sync()
{
    // Forces pending writes, such as the working folder or the broadcast mode, into the file.
    m_settings.sync();
}

#pragma once

#include "common/models/paramrange.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

// The per-user INI settings of the running application: parameter ranges,
// window geometry, the preset working folder, the discovery broadcast mode
// and the preset-file pass phrase.
class AppSettings
{
public:
    AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // The single store of this process, created on first use.
    static AppSettings& instance();

    ParamRange paramRange(const QString& key, const ParamRange& defaults);
    void saveParamRange(const QString& key, const ParamRange& range);

    QByteArray windowGeometry(const QString& group, const QByteArray& defaultValue);
    void setWindowGeometry(const QString& group, const QByteArray& value);

    QString workingFolder();
    void setWorkingFolder(const QString& folder);

    bool useLimitedBroadcast();
    void setUseLimitedBroadcast(bool value);

    // Pass phrase of preset files; the built-in one when none is stored.
    // Never logged or shown.
    QString presetPassPhrase();
    void setPresetPassPhrase(const QString& passPhrase);

    QString fileName() const;
    void sync();

private:
    QSettings m_settings;
};

#pragma once

#include "tests/support/qstringprint.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>


// Points every per-user INI store of the test binary (the application's
// settings and DevicesMeta) at one temporary folder, before any is opened.
class TempSettingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir().isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir().path());
    }
    static QTemporaryDir& dir()
    {
        static QTemporaryDir folder;
        return folder;
    }
    static QString devicesMetaFile() { return dir().filePath(QStringLiteral("Halvern/DevicesMeta.ini")); }
};

// Where a test writes the pictures it renders.
inline QString testOutputPath(const QString& name)
{
    const QString root = qEnvironmentVariableIsSet("KL_TEST_OUTPUT")
                             ? qEnvironmentVariable("KL_TEST_OUTPUT")
                             : QDir::tempPath() + QStringLiteral("/kl-test-output");
    const QString folder = root + QStringLiteral("/discovery");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

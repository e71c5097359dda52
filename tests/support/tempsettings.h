#pragma once

#include "tests/support/testprinters.h"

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

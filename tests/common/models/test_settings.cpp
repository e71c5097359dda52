/*
 * Tests AppSettings against a private INI file. paramRange writes the full group of defaults on
 * first use. It rewrites a group from the defaults when a key is missing. On later asks it returns
 * the stored range even when different defaults are passed. The fixture redirects the user-scope
 * INI path before each test, so every AppSettings built in a test, and any raw QSettings opened on
 * its fileName, share one fresh file; top-level keys are checked for their defaults and for how
 * their setters land in the file.
 */
#include "common/models/appsettings.h"
#include "common/models/tables.h"
#include "tests/support/testprinters.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Points the per-user INI store at a fresh temporary folder.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Must run before any AppSettings is built, since setPath does not affect QSettings
        // objects that already exist.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    QSettings rawFile(const AppSettings& store) const
    {
        return QSettings(store.fileName(), QSettings::IniFormat);
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(SettingsTest, FirstAskWritesEveryDefaultRangeKey)
{
    AppSettings store;
    const ParamRange range = store.paramRange(paramKeyPeqFc, defaultFrequencyRange);
    EXPECT_EQ(range.minValue, 20.0f);
    EXPECT_EQ(range.maxValue, 28000.0f);
    QSettings file(store.fileName(), QSettings::IniFormat);
    // Confirms the redirect took effect, so the test never reads or writes the user's real
    // settings.
    EXPECT_TRUE(store.fileName().startsWith(m_dir.path()));
    EXPECT_DOUBLE_EQ(file.value("peq_fc/min_value").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(file.value("peq_fc/max_value").toDouble(), 28000.0);
    // The tuning bounds, suffix and step are written too, not just the two bounds that were
    // returned.
    EXPECT_DOUBLE_EQ(file.value("peq_fc/tuning_min_value").toDouble(), -100.0);
    EXPECT_DOUBLE_EQ(file.value("peq_fc/tuning_max_value").toDouble(), 100.0);
    EXPECT_EQ(file.value("peq_fc/suffix").toString(), QStringLiteral("Hz"));
    EXPECT_DOUBLE_EQ(file.value("peq_fc/step").toDouble(), 1.0);
}

TEST_F(SettingsTest, IncompleteGroupIsRewrittenWithDefaultsAndEditedRangeIsUsed)
{
    AppSettings store;
    {
        // The scope destroys this QSettings, which flushes its writes to the file before the
        // second store reads it.
        QSettings file(store.fileName(), QSettings::IniFormat);
        file.setValue("peq_q/min_value", 1.0);
        file.setValue("peq_q/max_value", 2.0);
        file.setValue("peq_q/tuning_min_value", 0.0);
        file.setValue("peq_q/tuning_max_value", 0.0);
        file.setValue("peq_q/suffix", "x");
        // "step" missing
        file.setValue("gain/min_value", "not a number");
        file.setValue("gain/max_value", 6.0);
        file.setValue("gain/tuning_min_value", -1.0);
        file.setValue("gain/tuning_max_value", 1.0);
        file.setValue("gain/suffix", "dB");
        file.setValue("gain/step", 0.5);
    }
    AppSettings reopened;
    const ParamRange q = reopened.paramRange(paramKeyPeqQ, defaultQRange);
    // The missing step makes the whole group fall back to the defaults, so min is the default 0.05
    // rather than the stored 1.0, and the stored suffix "x" is replaced by an empty one.
    EXPECT_FLOAT_EQ(q.minValue, 0.05f);
    EXPECT_EQ(q.suffix, "");
    QSettings file(reopened.fileName(), QSettings::IniFormat);
    // Compared with the float default widened to double, since that is the value written back.
    EXPECT_DOUBLE_EQ(file.value("peq_q/min_value").toDouble(), static_cast<double>(0.05f));
    EXPECT_DOUBLE_EQ(file.value("peq_q/step").toDouble(), 0.01);

    // The gain group has every key, so it is kept: the non-numeric min reads back as 0, while the
    // stored max of 6 and step of 0.5 are used as they are.
    const ParamRange gain = reopened.paramRange(paramKeyGain, defaultGainRange);
    EXPECT_EQ(gain.minValue, 0.0f);
    EXPECT_EQ(gain.maxValue, 6.0f);
    EXPECT_EQ(gain.step, 0.5);
}

TEST_F(SettingsTest, TopLevelKeysAndTheirDefaults)
{
    AppSettings store;
    EXPECT_TRUE(store.useLimitedBroadcast());
    EXPECT_TRUE(store.workingFolder().isEmpty());
    EXPECT_EQ(store.windowGeometry("main_wnd", QByteArray("dflt")), QByteArray("dflt"));
    EXPECT_EQ(store.presetPassPhrase().size(), 37);

    store.setUseLimitedBroadcast(false);
    store.setWorkingFolder("/srv/presets");
    store.setWindowGeometry("main_wnd", QByteArray("\x01\x02", 2));
    // Flushes the setters so the separate QSettings opened below sees them in the file.
    store.sync();
    QSettings file(store.fileName(), QSettings::IniFormat);
    EXPECT_FALSE(file.value("use_limited_bcast").toBool());
    EXPECT_EQ(file.value("working_folder").toString(), QStringLiteral("/srv/presets"));
    EXPECT_EQ(file.value("main_wnd/geometry").toByteArray(), QByteArray("\x01\x02", 2));
    // The pass phrase is served from the store without being written to the file.
    EXPECT_FALSE(file.contains("preset_pass_phrase"));
}

TEST_F(SettingsTest, SecondAskReadsTheStoredRangeBack)
{
    AppSettings store;
    const ParamRange first = store.paramRange(paramKeyDelayOutput, defaultDelayOutputRange);
    EXPECT_EQ(first.maxValue, 32.0f);
    // Other defaults on the second ask: the stored range wins, nothing is
    // rewritten.
    ParamRange other = defaultDelayOutputRange;
    other.maxValue = 64.0f;
    other.suffix = "s";
    const ParamRange second = store.paramRange(paramKeyDelayOutput, other);
    EXPECT_EQ(second.maxValue, 32.0f);
    // Max and suffix are still the first ask's 32 and "ms", not the 64 and "s" passed this time.
    EXPECT_EQ(second.suffix, "ms");
    EXPECT_FLOAT_EQ(second.tuningMinValue, -5.0f);
    EXPECT_DOUBLE_EQ(second.step, static_cast<double>(0.1));
    QSettings file(store.fileName(), QSettings::IniFormat);
    EXPECT_DOUBLE_EQ(file.value("delay_output/max_value").toDouble(), 32.0);
}

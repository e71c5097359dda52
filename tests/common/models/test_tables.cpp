/*
 * Pins the contents of the shared lookup tables: filter and crossover type names looked up by
 * code, the band colour list and how its index wraps, the extended limiter ranges keyed by index,
 * and the checked-button style sheets.
 */
#include "common/models/tables.h"
#include "tests/support/testprinters.h"

#include <gtest/gtest.h>

TEST(Tables, FilterTables)
{
    ASSERT_EQ(filterTypeNames.size(), 9);
    EXPECT_EQ(filterTypeNames.first().code, 1);
    EXPECT_EQ(filterTypeNames.first().name, QStringLiteral("Peaking Filter"));
    // A code with no entry gives an empty name rather than failing.
    EXPECT_TRUE(nameOfCode(filterTypeNames, FilterNone).isEmpty());
    EXPECT_EQ(nameOfCode(filterTypeNames, FilterBesselHP), QStringLiteral("Bessel HP"));

    ASSERT_EQ(xoverFilterTypeNames.size(), 16);
    EXPECT_EQ(nameOfCode(xoverFilterTypeNames, 0x24), QStringLiteral("Butterworth 48"));
    EXPECT_EQ(xoverFamily(0x24), XOverButterworth);
    EXPECT_EQ(xoverOrder(0x24), 4);
    EXPECT_EQ(xoverFilterTypeNames.at(12).name, QStringLiteral("FIR 1"));
}

TEST(Tables, BandColoursRepeatAsListedAndWrap)
{
    ASSERT_EQ(bandColors.size(), 10);
    EXPECT_EQ(bandColors.at(5), bandColors.at(3));
    EXPECT_EQ(bandColors.at(0), QColor(255, 0, 0, 100));
    // Indexes wrap modulo the ten colours in both directions: 13 gives entry 3 and -1 gives entry
    // 9.
    EXPECT_EQ(bandColor(13), bandColors.at(3));
    EXPECT_EQ(bandColor(-1), bandColors.at(9));
}

TEST(Tables, ExtendedLimiterRangesHaveNoIndexThree)
{
    ASSERT_EQ(extLimParamRanges.size(), 6);
    EXPECT_EQ(extLimParamRanges.first().index, 4);
    // Lookup goes by each entry's index field, not its position in the list, so an index no entry
    // carries yields null.
    EXPECT_EQ(extLimParamRange(3), nullptr);
    ASSERT_NE(extLimParamRange(1), nullptr);
    EXPECT_EQ(extLimParamRange(1)->suffix, "ms");
    EXPECT_EQ(extLimParamRange(5)->minValue, 1.0f);
}

TEST(Tables, ButtonStylesCarryATab)
{
    EXPECT_EQ(checkedPushButtonStyle, QStringLiteral("QPushButton:checked {\tcolor: rgb(255, 20, 20); }"));
    EXPECT_TRUE(checkedToolButtonStyle.startsWith(QStringLiteral("QToolButton:checked {\t")));
}

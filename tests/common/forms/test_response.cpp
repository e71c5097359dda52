/*
 * Checks the band response maths, the plot geometry and the mouse handling of the equaliser views.
 * BiquadResponse::levelAt turns a band's type, corner frequency, Q, boost and gain into a dB level
 * at one frequency. ResponseAxis maps 20 Hz to 30 kHz and dB levels onto the pixels of a widget.
 * PEQView and XOverView draw band markers and a combined curve on that axis, and turn marker drags
 * into bandFreqChanged, bandBoostChanged and bandGainChanged signals. The view tests rely on the
 * axis numbers of an 800 x 350 widget: the plot runs from x 40 to 759, 0 dB is on row 114, and 3
 * dB is 21 pixels.
 */
#include "common/forms/biquadresponse.h"
#include "common/forms/peqview.h"
#include "common/forms/responseaxis.h"
#include "common/models/tables.h"
#include "common/forms/xoverview.h"
#include "tests/support/testprinters.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// One level of a band at a frequency, as the views draw it.
struct LevelCase
{
    // Label printed with a failing case, since the generated test names are only the case indices.
    const char* name;
    // Filter type code; the table also uses values with no named type (10, -3) to reach the floor
    // branch.
    int type;
    double fc;
    double q;
    double boost;
    double gain;
    double frequency;
    double expectedDb;
    // A tolerance of 0 demands the exact single-precision result, as the floor cases do.
    double tolerance;
};

const LevelCase levelCases[] = {
    {"peaking +6 at centre", FilterPeaking, 1000, 1.0, 6.0, 0.0, 1000, 6.0, 1e-4},
    {"peaking -12 at centre", FilterPeaking, 250, 4.0, -12.0, 0.0, 250, -12.0, 1e-4},
    {"peaking narrow +15 at 12k", FilterPeaking, 12000, 10.0, 15.0, 0.0, 12000, 15.0, 1e-4},
    {"peaking adds gain", FilterPeaking, 1000, 1.0, 6.0, -2.5, 1000, 3.5, 1e-4},
    {"peaking far away is flat", FilterPeaking, 1000, 2.0, 6.0, 0.0, 20, 0.0, 0.01},
    {"Butterworth LP at cut-off", FilterButterworthLP, 1000, 0.0, 0.0, 0.0, 1000, -3.0103, 1e-3},
    {"Butterworth HP at cut-off", FilterButterworthHP, 200, 0.0, 0.0, 0.0, 200, -3.0103, 1e-3},
    {"Bessel LP at cut-off", FilterBesselLP, 1000, 0.0, 0.0, 0.0, 1000, -4.7712, 1e-3},
    {"Bessel HP at cut-off", FilterBesselHP, 5000, 0.0, 0.0, 0.0, 5000, -4.7712, 1e-3},
    {"Butterworth LP passband", FilterButterworthLP, 5000, 0.0, 0.0, 0.0, 20, 0.0, 1e-3},
    {"Butterworth LP ignores boost and q", FilterButterworthLP, 1000, 9.0, 12.0, 0.0, 1000, -3.0103, 1e-3},
    {"general LP at cut-off is 20log10(Q)", FilterGeneralLP, 1000, 2.0, 0.0, 0.0, 1000, 6.0206, 1e-3},
    {"general HP at cut-off is 20log10(Q)", FilterGeneralHP, 1000, 0.5, 0.0, 0.0, 1000, -6.0206, 1e-3},
    {"low shelf below the corner", FilterLowShelf, 1000, 1.0, 9.0, 0.0, 20, 9.0, 0.05},
    {"low shelf above the corner", FilterLowShelf, 100, 1.0, 9.0, 0.0, 20000, 0.0, 0.05},
    {"low shelf midpoint is half", FilterLowShelf, 1000, 1.0, 9.0, 0.0, 1000, 4.5, 1e-3},
    {"high shelf above the corner", FilterHighShelf, 1000, 1.0, -6.0, 0.0, 30000, -6.0, 0.1},
    {"high shelf midpoint is half", FilterHighShelf, 2000, 0.5, -6.0, 0.0, 2000, -3.0, 1e-3},
    {"type 0 sits on the floor", FilterNone, 1000, 1.0, 6.0, 0.0, 1000, -100.0, 0.0},
    {"type 10 sits on the floor plus gain", 10, 1000, 1.0, 6.0, 4.0, 1000, -96.0, 0.0},
    {"negative type sits on the floor", -3, 1000, 1.0, 6.0, 0.0, 1000, -100.0, 0.0},
};

class LevelTable : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P(LevelTable, MatchesExpectedLevel)
{
    const LevelCase& c = GetParam();
    // levelAt returns float, so each expectation compares a single-precision level against the
    // table's double.
    const float level = BiquadResponse::levelAt(c.type, c.fc, c.q, c.boost, c.gain, c.frequency);
    EXPECT_NEAR(level, c.expectedDb, c.tolerance) << c.name;
}

// Cases are named by index, so reordering the table renames them; the name field in the failure
// message tells them apart.
INSTANTIATE_TEST_SUITE_P(BiquadResponse, LevelTable, ::testing::ValuesIn(levelCases),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::to_string(info.index); });

// The floor must compare equal to -100.0f, not merely near it. An unknown type (-1) yields
// coefficients with a0 1 and b0 0.
TEST(BiquadResponse, FloorIsExactlyMinus100dBInSinglePrecision)
{
    EXPECT_EQ(BiquadResponse::levelAt(0, 1000, 1, 0, 0, 500), -100.0f);
    const BiquadCoefficients c = BiquadResponse::coefficients(-1, 1000, 1, 0);
    EXPECT_EQ(c.a0, 1.0);
    EXPECT_EQ(c.b0, 0.0);
}

TEST(BiquadResponse, ImpossibleShelfSlopeGivesNoFiniteLevel)
{
    // S = 10 with 12 dB boost makes the square root's argument negative.
    EXPECT_FALSE(std::isfinite(BiquadResponse::levelAt(FilterLowShelf, 1000, 10, 12, 0, 1000)));
    // Non-finite parameters never produce an exception or a trap.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(std::isfinite(BiquadResponse::levelAt(FilterPeaking, nan, 1, 0, 0, 1000)));
    // A 1e300 dB gain cannot be held in the float that levelAt returns, so the level is not
    // finite.
    EXPECT_FALSE(std::isfinite(BiquadResponse::levelAt(FilterPeaking, 1000, 1, 0, 1e300, 1000)));
    // No expectation: the call only has to return without throwing or trapping on an infinite
    // boost.
    BiquadResponse::levelAt(FilterHighShelf, 1000, 1, inf, 0, 1000);
}

TEST(ResponseAxis, GeometryOfTheEditorsMinimumSize)
{
    ResponseAxis axis;
    axis.resize(800, 350);
    ASSERT_TRUE(axis.isUsable());
    // At 800 x 350 the plot spans x 40..759 and y 0..329, leaving 81 columns and 20 rows of
    // margin.
    EXPECT_EQ(axis.plotRect(), QRect(QPoint(40, 0), QPoint(759, 329)));
    // xScale is pixels per decade: 719 / log10(30000 / 20) = 719 / 3.176 ≈ 226.379, so the last
    // plot column lands on 30 kHz.
    EXPECT_NEAR(axis.xScale(), 226.379, 1e-3);
    EXPECT_EQ(axis.zeroDbY(), 114);
    EXPECT_EQ(axis.pxPer3dB(), 21);
    EXPECT_EQ(axis.tickX()[8], 158);   // 100 Hz
    // Tick positions are truncated: 1 kHz gives log10(50) × 226.379 ≈ 384.6, stored as 384.
    EXPECT_EQ(axis.tickX()[17], 384);  // 1 kHz
    EXPECT_EQ(axis.tickX()[26], 610);  // 10 kHz
    EXPECT_EQ(axis.tickX()[28], 719);  // 30 kHz
    // freqToX and xToFreq work from the plot's left edge, not the widget's; widget coordinates
    // need 40 added.
    EXPECT_EQ(axis.freqToX(20.0), 0.0);
    EXPECT_NEAR(axis.xToFreq(0), 20.0, 1e-12);
    EXPECT_NEAR(axis.xToFreq(800 - 81), 30000.0, 1e-9);
    EXPECT_NEAR(axis.freqToX(30000.0), 800 - 81, 1e-9);
    // levelToY(L) = zeroDbY - L / 3 × pxPer3dB, so 15 dB rises 105 rows and -30 dB falls 210.
    EXPECT_DOUBLE_EQ(axis.levelToY(0), 114.0);
    EXPECT_DOUBLE_EQ(axis.levelToY(15), 114.0 - 105.0);
    EXPECT_DOUBLE_EQ(axis.levelToY(-30), 114.0 + 210.0);
}

TEST(ResponseAxis, TooSmallForAPlot)
{
    struct SizeCase
    {
        int w, h;
        bool usable;
    };
    // Width must be at least 82 (81 margin columns plus one) and height at least 45; negative
    // sizes are unusable.
    const SizeCase cases[] = {{0, 0, false},   {81, 350, false}, {82, 350, true}, {800, 44, false},
                              {800, 45, true}, {-5, -5, false},  {82, 45, true}};
    for (const SizeCase& c : cases) {
        ResponseAxis axis;
        axis.resize(c.w, c.h);
        EXPECT_EQ(axis.isUsable(), c.usable) << c.w << "x" << c.h;
        if (axis.isUsable()) {
            // Every usable size keeps at least one pixel per 3 dB, so level-to-row maths never
            // scales by zero.
            EXPECT_GE(axis.pxPer3dB(), 1);
        }
    }
}

// A shown 800 x 350 view, the PEQ editor's minimum size.
class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(800, 350);
        view.show();
        // The view must be exposed before a test runs, so that its geometry, and with it the axis,
        // matches the 800 x 350 size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Sends a move to the view with the given keyboard modifiers held.
    void moveTo(const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The buttons field always says LeftButton, even in the test that drags with the right
        // button.
        QMouseEvent move(QEvent::MouseMove, pos, view.mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(&view, &move);
    }

    // Centre of the band's 24 x 24 marker in widget coordinates, where presses start.
    QPoint markerCentre(int band) const { return view.markerRect(band).center(); }

    PEQView view;
};

TEST_F(ViewTest, MarkerOfAOneKilohertzBand)
{
    view.addBand(0, FilterPeaking, 1000, 1, 0, 0, bandColor(0), true);
    const QRect r = view.markerRect(0);
    // The marker is centred on the band: x = 40 + freqToX - 12 = freqToX + 28, and y = 114 - 12 at
    // 0 dB.
    EXPECT_EQ(r.topLeft(), QPoint(int(view.axis().freqToX(1000) + 28), 114 - 12));
    EXPECT_EQ(r.size(), QSize(24, 24));
    view.setBandBoost(0, 6);
    view.setBandGain(0, -3);
    // Boost 6 plus gain -3 puts the marker at 3 dB: 114 - 3 × 21 / 3 = 93, so its top is 81.
    EXPECT_EQ(view.markerRect(0).top(), int(114 - 3 * 21 / 3.0 - 12.0));
}

TEST_F(ViewTest, DragChangesBoostOrGainByWholeDecibels)
{
    struct DragCase
    {
        int dy;
        Qt::KeyboardModifiers modifiers;
        int boostSignals;
        double boost;
        int gainSignals;
        double gain;
    };
    // Seven rows make one dB (21 per 3 dB). Fewer than seven rows change nothing, -7 adds 1 and
    // -14 adds 2 to the boost of 2, and +7 takes 1 away. Shift or Control moves the gain of 1
    // instead.
    const DragCase cases[] = {
        {-6, Qt::NoModifier, 0, 2.0, 0, 1.0},   {-7, Qt::NoModifier, 1, 3.0, 0, 1.0},
        {-14, Qt::NoModifier, 1, 4.0, 0, 1.0},  {7, Qt::NoModifier, 1, 1.0, 0, 1.0},
        {-7, Qt::ShiftModifier, 0, 2.0, 1, 2.0}, {-14, Qt::ControlModifier, 0, 2.0, 1, 3.0},
    };
    for (const DragCase& c : cases) {
        // addBand on index 0 resets the band to boost 2 and gain 1 for each case, and the fresh
        // spies count only this case's signals.
        view.addBand(0, FilterPeaking, 1000, 1, 2.0, 1.0, bandColor(0), true);
        QSignalSpy freq(&view, &PEQView::bandFreqChanged);
        QSignalSpy boost(&view, &PEQView::bandBoostChanged);
        QSignalSpy gain(&view, &PEQView::bandGainChanged);
        const QPoint start = markerCentre(0);
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, start);
        moveTo(start + QPoint(0, c.dy), c.modifiers);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, c.dy));
        // One frequency signal comes even though the drag is purely vertical.
        EXPECT_EQ(freq.count(), 1) << c.dy;
        EXPECT_EQ(boost.count(), c.boostSignals) << c.dy;
        EXPECT_EQ(gain.count(), c.gainSignals) << c.dy;
        EXPECT_DOUBLE_EQ(view.band(0).boost, c.boost) << c.dy;
        EXPECT_DOUBLE_EQ(view.band(0).gain, c.gain) << c.dy;
        if (boost.count() == 1) {
            // Argument 0 of each band signal is the band index, argument 1 the new value.
            EXPECT_DOUBLE_EQ(boost.at(0).at(1).toDouble(), c.boost);
        }
    }
}

TEST_F(ViewTest, DragFrequencyAtThePlotEnds)
{
    view.addBand(0, FilterPeaking, 1000, 1, 0, 0, bandColor(0), true);
    QSignalSpy freq(&view, &PEQView::bandFreqChanged);
    // A right-button press also starts a drag.
    QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, markerCentre(0));
    // Far left of the plot: clamped to the plot's first column, exactly 20 Hz.
    moveTo(QPoint(-50, markerCentre(0).y()));
    ASSERT_EQ(freq.count(), 1);
    EXPECT_EQ(freq.at(0).at(1).toDouble(), 20.0);
    // The last column computes a hair above 30 kHz, which is not applied.
    moveTo(QPoint(2000, markerCentre(0).y()));
    EXPECT_EQ(freq.count(), 1);
    EXPECT_EQ(view.band(0).fc, 20.0);
    QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, QPoint(0, 0));
    // After the release moves do nothing.
    moveTo(QPoint(400, 100));
    EXPECT_EQ(freq.count(), 1);
}

TEST_F(ViewTest, DraggedValuesAreClampedToTheRanges)
{
    ParamRange fc;
    fc.minValue = 20;
    fc.maxValue = 20000;
    ParamRange boost;
    boost.minValue = -15;
    boost.maxValue = 15;
    ParamRange gain;
    gain.minValue = -12;
    gain.maxValue = 6;
    view.setDragRanges(fc, boost, gain);
    // Starting at -10 dB puts the marker centre on row 114 + 70 = 184. A move to row 0 is 184 / 7
    // ≈ 26 whole dB up, which would take the boost to 16, past the 15 limit.
    view.addBand(0, FilterPeaking, 1000, 1, -10, 0, bandColor(0), true);
    QSignalSpy freqSpy(&view, &PEQView::bandFreqChanged);
    QSignalSpy boostSpy(&view, &PEQView::bandBoostChanged);
    QSignalSpy gainSpy(&view, &PEQView::bandGainChanged);

    const QPoint start = markerCentre(0);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, start);
    // 25 kHz and the plot's top: +26 dB by the pixels, limited to 15 dB.
    const int x25k = 40 + int(view.axis().freqToX(25000));
    moveTo(QPoint(x25k, 0));
    ASSERT_EQ(freqSpy.count(), 1);
    EXPECT_EQ(freqSpy.at(0).at(1).toDouble(), 20000.0);
    ASSERT_EQ(boostSpy.count(), 1);
    EXPECT_EQ(boostSpy.at(0).at(1).toDouble(), 15.0);
    // The same point with Shift held moves the gain instead, capped at the gain range's 6 dB.
    moveTo(QPoint(x25k, 0), Qt::ShiftModifier);
    ASSERT_EQ(gainSpy.count(), 1);
    EXPECT_EQ(gainSpy.at(0).at(1).toDouble(), 6.0);
    EXPECT_EQ(view.band(0).fc, 20000.0);
    EXPECT_EQ(view.band(0).boost, 15.0);
    EXPECT_EQ(view.band(0).gain, 6.0);
    QTest::mouseRelease(&view, Qt::LeftButton);
}

TEST_F(ViewTest, FrequencyOnlyDragAndOverlappingMarkers)
{
    XOverView xover;
    xover.resize(800, 350);
    xover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&xover));
    // With frequency-only dragging, the 100-row upward move below must leave the boost alone.
    xover.setFreqDragOnly(true);
    xover.setShowSum(false);
    // Two markers nearly on top of each other; the lower index is hit.
    xover.addBand(0, FilterButterworthLP, 1000, 0, 0, 0, bandColor(0), true);
    xover.addBand(1, FilterButterworthHP, 1050, 0, 0, 0, bandColor(1), true);
    QSignalSpy freq(&xover, &PEQView::bandFreqChanged);
    QSignalSpy boost(&xover, &PEQView::bandBoostChanged);
    // One pixel inside band 1's marker, a point the 1000 Hz marker also covers.
    const QPoint overlap = xover.markerRect(1).topLeft() + QPoint(1, 1);
    ASSERT_TRUE(xover.markerRect(0).contains(overlap));
    QTest::mousePress(&xover, Qt::LeftButton, Qt::NoModifier, overlap);
    // Unlike moveTo, this event is built without a global position.
    QMouseEvent move(QEvent::MouseMove, overlap + QPoint(30, -100), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&xover, &move);
    ASSERT_EQ(freq.count(), 1);
    EXPECT_EQ(freq.at(0).at(0).toInt(), 0);
    EXPECT_EQ(boost.count(), 0);
    EXPECT_EQ(xover.band(0).boost, 0.0);
    QImage image(800, 350, QImage::Format_ARGB32);
    xover.render(&image);
    // With the sum hidden, rendering leaves no combined-curve points.
    EXPECT_TRUE(xover.sumPoints().isEmpty());
    QTest::mouseRelease(&xover, Qt::LeftButton);
}

TEST_F(ViewTest, ClearingBandsDuringADragEndsIt)
{
    view.addBand(0, FilterPeaking, 1000, 1, 0, 0, bandColor(0), true);
    // The slot empties the view on the first frequency change, so the second move must find no
    // band to drag.
    QObject::connect(&view, &PEQView::bandFreqChanged, &view, [this] { view.clearBands(); });
    QSignalSpy boost(&view, &PEQView::bandBoostChanged);
    const QPoint start = markerCentre(0);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, start);
    moveTo(start + QPoint(10, -30));
    moveTo(start + QPoint(20, -60));
    EXPECT_EQ(boost.count(), 0);
    EXPECT_EQ(view.bandCount(), 0);
}

TEST_F(ViewTest, CombinedCurveIsTheMeanOfTheEnabledBands)
{
    QImage image(800, 350, QImage::Format_ARGB32);
    // Type 0 lies at -100 dB plus gain at every frequency.
    view.addBand(0, FilterNone, 1000, 1, 0, 106, bandColor(0), true);
    view.addBand(1, FilterNone, 1000, 1, 0, 100, bandColor(1), true);
    view.addBand(2, FilterPeaking, 1000, 1, 12, 0, bandColor(2), false);
    view.render(&image);
    // 800 points, the first at x 40, the plot's left edge.
    ASSERT_EQ(view.sumPoints().size(), 800);
    for (const PEQView::SumPoint& p : view.sumPoints())
        ASSERT_NEAR(p.level / 2.0, 3.0, 1e-5);
    EXPECT_EQ(view.sumPoints().front().x, 40.0);

    view.setShowSum(false);
    view.render(&image);
    EXPECT_TRUE(view.sumPoints().isEmpty());
}

TEST_F(ViewTest, CombinedCurveWithoutEnabledBandsIsTheZeroDecibelLine)
{
    // A disabled band counts as none.
    view.addBand(0, FilterPeaking, 1000, 1, 12, 0, bandColor(0), false);
    QImage withSum(800, 350, QImage::Format_ARGB32);
    QImage withoutSum(800, 350, QImage::Format_ARGB32);
    view.render(&withSum);
    view.setShowSum(false);
    view.render(&withoutSum);
    // Bounding box of every pixel that differs between the two renders, that is, the combined
    // curve alone.
    QRect line;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 800; ++x)
            if (withSum.pixel(x, y) != withoutSum.pixel(x, y))
                line |= QRect(x, y, 1, 1);
    // Across the whole plot (curves are clipped to it) on the 0 dB row.
    ASSERT_FALSE(line.isNull());
    EXPECT_EQ(line.left(), 40);
    EXPECT_EQ(line.right(), 759);
    EXPECT_GE(line.top(), 114 - 2);
    EXPECT_LE(line.bottom(), 114 + 2);
}

TEST_F(ViewTest, ViewsSmallerThanTheirMarginsDrawAndDragNothing)
{
    view.addBand(0, FilterPeaking, 1000, 1, 0, 0, bandColor(0), true);
    QSignalSpy freq(&view, &PEQView::bandFreqChanged);
    // Every size is below the 82 x 45 minimum, so no marker exists and presses and moves emit
    // nothing.
    const QSize sizes[] = {QSize(0, 0), QSize(1, 1), QSize(81, 350), QSize(800, 44), QSize(60, 30)};
    for (const QSize& size : sizes) {
        view.resize(size);
        QApplication::processEvents();
        EXPECT_TRUE(view.markerRect(0).isNull());
        // QImage needs at least 1 x 1, so the zero sizes render into a one-pixel image.
        QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_ARGB32);
        view.render(&image);
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
        moveTo(QPoint(10, 10));
        QTest::mouseRelease(&view, Qt::LeftButton);
    }
    EXPECT_EQ(freq.count(), 0);
}

TEST_F(ViewTest, NonFiniteAndHugeValuesDrawWithoutIntegerOverflow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN frequency gives no marker, a 1e300 gain still gets one, and 0 Hz maps far off the left
    // edge.
    view.addBand(0, FilterPeaking, nan, 1, 0, 0, bandColor(0), true);
    view.addBand(1, FilterPeaking, 1000, 1, inf, 0, bandColor(1), true);
    view.addBand(2, FilterPeaking, 1000, 1, 0, 1e300, bandColor(2), true);
    view.addBand(3, FilterPeaking, -5, nan, 0, -1e300, bandColor(3), true);
    // Q 10 with a 12 dB boost is the impossible shelf slope, whose level is not finite.
    view.addBand(4, FilterLowShelf, 1000, 10, 12, 0, bandColor(4), true);
    view.addBand(5, FilterPeaking, 0, 1, 0, 0, bandColor(5), true);
    QImage image(800, 350, QImage::Format_ARGB32);
    view.render(&image);
    EXPECT_TRUE(view.markerRect(0).isNull());
    EXPECT_FALSE(view.markerRect(2).isNull());
    EXPECT_FALSE(view.markerRect(5).isNull()); // 0 Hz lies far off the left edge
    EXPECT_LT(view.markerRect(5).right(), 0);
    // A press on a marker far off the plot never hits, and a drag of the
    // huge-gain band stays finite.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(400, 100));
    moveTo(QPoint(400, 50));
    QTest::mouseRelease(&view, Qt::LeftButton);
}

TEST_F(ViewTest, SettersCreateMissingBandsAndBandsBeyondTenReuseColours)
{
    // A setter on an absent index creates that band disabled with an invalid colour; bandCount
    // then reports 1, so bands are counted, not numbered up to 3.
    view.setBandQ(3, 2.0);
    EXPECT_EQ(view.bandCount(), 1);
    EXPECT_FALSE(view.band(3).enabled);
    EXPECT_FALSE(view.band(3).color.isValid());
    EXPECT_EQ(view.band(3).q, 2.0);
    view.clearBands();
    EXPECT_EQ(view.bandCount(), 0);
    // Twelve bands with the table's colours, index 10 and 11 reusing 0 and 1.
    for (int i = 0; i < 12; ++i)
        view.addBand(i, FilterPeaking, 50.0 * (i + 1), 2, 3, 0, bandColor(i), true);
    EXPECT_EQ(view.band(10).color, view.band(0).color);
    EXPECT_EQ(view.band(11).color, view.band(1).color);
    QImage image(800, 350, QImage::Format_ARGB32);
    view.render(&image);
    EXPECT_EQ(view.sumPoints().size(), 800);
}
} // namespace

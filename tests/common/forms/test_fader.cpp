/*
 * Tests the fader strip and the small form widgets around it: fader ranges and slider/spin-box
 * sync, meters drawing levels, the channel header, the progress dialog and the spinning indicator.
 * The slider counts in tenths of the box's unit, so -96..12 dB maps to -960..120, and every float
 * gain must land on its own tenth. Meter checks render widgets to images and use differingPixels
 * to locate what a level drew. FaderTest shows one VolWidget per test and reaches its parts by
 * object name.
 */
#include "common/forms/channelinfo.h"
#include "common/forms/doublespinex.h"
#include "common/forms/formprogress.h"
#include "common/forms/framelimiterext.h"
#include "common/forms/gainscalewidget.h"
#include "common/forms/levelindicator.h"
#include "common/forms/qprogressindicator.h"
#include "common/forms/sliderproxy.h"
#include "common/forms/volindicatorwidget.h"
#include "common/forms/volwidget.h"
#include "tests/common/forms/namedchild.h"
#include "tests/common/forms/scalelabels.h"
#include "tests/common/forms/windowfit.h"
#include "tests/support/snapshot.h"
#include "tests/support/testprinters.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

namespace
{
// Sets only minimum, maximum, step and suffix, the four fields these tests read.
ParamRange makeRange(float minValue, float maxValue, double step, const char* suffix)
{
    ParamRange r;
    r.minValue = minValue;
    r.maxValue = maxValue;
    r.step = step;
    r.suffix = suffix;
    return r;
}

// The bounding box of the pixels in which two pictures differ.
QRect differingPixels(const QImage& a, const QImage& b)
{
    // Each differing pixel is united into the box as a 1x1 rect, so identical pictures leave a
    // null QRect. The loops walk a's size, so b must be at least as large.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage picture(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // Filling with white first makes transparent areas compare equal in every picture; render
    // draws even a widget that was never shown.
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

class FaderTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The fader is shown and exposed so that focus and key clicks in the step table reach the
        // slider and box.
        fader.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fader));
    }

    QSlider* slider() const { return namedChild<QSlider>(&fader, "verticalSlider"); }
    DoubleSpinEx* spin() const { return namedChild<DoubleSpinEx>(&fader, "doubleSpinBox"); }
    QPushButton* mute() const { return namedChild<QPushButton>(&fader, "pushButtonMute"); }
    QLabel* title() const { return namedChild<QLabel>(&fader, "labelTitle"); }
    QLabel* unit() const { return namedChild<QLabel>(&fader, "label"); }

    VolWidget fader;
};

TEST_F(FaderTest, BuiltAsTheFormSays)
{
    // The default -96..12 dB range gives ten slider steps per dB, hence -960..120.
    EXPECT_EQ(slider()->minimum(), -960);
    EXPECT_EQ(slider()->maximum(), 120);
    EXPECT_EQ(spin()->minimum(), -96.0);
    EXPECT_EQ(spin()->maximum(), 12.0);
    EXPECT_EQ(slider()->value(), 0);
    EXPECT_EQ(spin()->value(), 0.0);
    EXPECT_EQ(fader.minimumSize(), QSize(84, 300));
    EXPECT_EQ(fader.maximumWidth(), 98);
    EXPECT_EQ(fader.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(mute()->text(), QStringLiteral("MUTE"));
    EXPECT_TRUE(mute()->isCheckable());
    EXPECT_EQ(mute()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(title()->text(), QStringLiteral("TextLabel"));
    EXPECT_EQ(unit()->text(), QStringLiteral("dB"));
    // As designed in the tests' 8-point font; larger fonts widen the scale.
    EXPECT_EQ(namedChild<GainScaleWidget>(&fader, "widget")->width(), 26);
    EXPECT_EQ(namedChild<VolIndicatorWidget>(&fader, "frame")->maximumWidth(), 20);
    EXPECT_EQ(spin()->focusPolicy(), Qt::WheelFocus);
    // The stylesheet margin and the SliderProxy metrics together fix the handle at 32 pixels thick
    // and 48 long.
    EXPECT_TRUE(slider()->styleSheet().contains(QStringLiteral("margin: 30px 0px;")));
    SliderProxy proxy;
    EXPECT_EQ(proxy.pixelMetric(QStyle::PM_SliderThickness), 32);
    EXPECT_EQ(proxy.pixelMetric(QStyle::PM_SliderLength), 48);
}

TEST_F(FaderTest, ParamRangeLimitsSliderAndBox)
{
    // The range -80..10 becomes -800..100 on the slider; the box takes the 0.5 step and the unit
    // label takes the suffix.
    fader.setParamRange(makeRange(-80, 10, 0.5, "dB"));
    EXPECT_EQ(slider()->minimum(), -800);
    EXPECT_EQ(slider()->maximum(), 100);
    EXPECT_EQ(spin()->minimum(), -80.0);
    EXPECT_EQ(spin()->maximum(), 10.0);
    EXPECT_EQ(spin()->singleStep(), 0.5);
    EXPECT_EQ(unit()->text(), QStringLiteral("dB"));
}

TEST_F(FaderTest, NarrowerRangeReportsTheClampedGain)
{
    fader.setGain(10.0f);
    QSignalSpy spy(&fader, &VolWidget::valueChanged);
    // The top end comes first: the gain of 10 clamps to the new top of 6, slider 60, and is
    // reported at least once.
    fader.setRange(6.0f, -20.0f);
    ASSERT_GE(spy.count(), 1);
    EXPECT_FLOAT_EQ(spy.last().at(0).toFloat(), 6.0f);
    EXPECT_EQ(slider()->value(), 60);
    EXPECT_EQ(spin()->value(), 6.0);
}

TEST_F(FaderTest, SliderAndBoxStayInStepAndReportOnce)
{
    struct Step
    {
        const char* name;
        std::function<void(FaderTest&)> act;
        int slider;
        double spin;
        // emitted is the number of valueChanged signals the act must cause; value is the gain
        // reported when that number is 1.
        int emitted;
        float value;
    };
    // Worked cases. Gains of 3.25 and 3.28 both land on position 32 and 3.2 dB, so the second
    // moves nothing and emits nothing. NaN keeps the previous position. 1e30 and minus infinity
    // clamp to 120 and -960. A typed -3.29 keeps two decimals in the box while the slider shows
    // -32.
    const Step steps[] = {
        {"slider dragged to -125", [](FaderTest& t) { t.slider()->setValue(-125); }, -125, -12.5, 1, -12.5f},
        {"slider key up", [](FaderTest& t) {
             t.slider()->setFocus();
             QTest::keyClick(t.slider(), Qt::Key_Up);
         }, -124, -12.4, 1, -12.4f},
        {"typed -3.29", [](FaderTest& t) {
             QLineEdit* edit = t.spin()->findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit"));
             t.spin()->setFocus();
             edit->selectAll();
             QTest::keyClicks(edit, QStringLiteral("-3.29"));
             QTest::keyClick(edit, Qt::Key_Return);
         }, -32, -3.29, 1, -3.29f},
        {"setGain 3.25", [](FaderTest& t) { t.fader.setGain(3.25f); }, 32, 3.2, 1, 3.2f},
        {"setGain 3.28 is the same position", [](FaderTest& t) { t.fader.setGain(3.28f); }, 32, 3.2, 0, 0.0f},
        {"setGain not a number", [](FaderTest& t) { t.fader.setGain(std::numeric_limits<float>::quiet_NaN()); },
         32, 3.2, 0, 0.0f},
        {"setGain huge", [](FaderTest& t) { t.fader.setGain(1e30f); }, 120, 12.0, 1, 12.0f},
        {"setGain minus infinity", [](FaderTest& t) { t.fader.setGain(-std::numeric_limits<float>::infinity()); },
         -960, -96.0, 1, -96.0f},
    };
    for (const Step& step : steps) {
        // A fresh spy for each step keeps the counts per act. ASSERT on the count stops before
        // reading a signal that was never sent.
        QSignalSpy spy(&fader, &VolWidget::valueChanged);
        step.act(*this);
        EXPECT_EQ(slider()->value(), step.slider) << step.name;
        EXPECT_NEAR(spin()->value(), step.spin, 1e-9) << step.name;
        ASSERT_EQ(spy.count(), step.emitted) << step.name;
        if (step.emitted == 1) {
            EXPECT_FLOAT_EQ(spy.at(0).at(0).toFloat(), step.value) << step.name;
        }
    }
}

TEST_F(FaderTest, EveryTenthOfADecibelFromTheModelLandsOnItsOwnPosition)
{
    // Gains arrive as floats; 0.7f lies just below 0.7 and must still put
    // the slider at 7, not 6, or the echo would report 0.6 dB.
    for (int tenths = -960; tenths <= 120; ++tenths) {
        const float gain = tenths / 10.0f;
        fader.setGain(gain);
        ASSERT_EQ(slider()->value(), tenths) << gain;
        // The box holds a double, so it is cast to float before comparing it with the float gain.
        ASSERT_FLOAT_EQ(static_cast<float>(spin()->value()), gain) << gain;
    }
    fader.setGain(0.0f);
    QSignalSpy spy(&fader, &VolWidget::valueChanged);
    // Moving from 0 to 0.7f is one step and reports exactly 0.7f.
    fader.setGain(0.7f);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FLOAT_EQ(spy.at(0).at(0).toFloat(), 0.7f);
    // Ends that are not exact in float still map to -7 and 14.
    fader.setRange(1.4f, -0.7f);
    EXPECT_EQ(slider()->minimum(), -7);
    EXPECT_EQ(slider()->maximum(), 14);
}

TEST_F(FaderTest, MuteAndTitle)
{
    QSignalSpy spy(&fader, &VolWidget::muteChanged);
    // setMute from code checks the button but emits nothing. Only the user's click emits, here
    // false, because the button was checked.
    fader.setMute(true);
    EXPECT_TRUE(mute()->isChecked());
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseClick(mute(), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.at(0).at(0).toBool());

    // The name is read as UTF-8, so the bytes \xc3\xa9 show as é; a null pointer clears the title.
    fader.setName("Kick \xc3\xa9");
    EXPECT_EQ(title()->text(), QStringLiteral("Kick \u00e9"));
    fader.setName(nullptr);
    EXPECT_TRUE(title()->text().isEmpty());
    fader.setMuteVisible(false);
    EXPECT_FALSE(mute()->isVisible());
    fader.setMuteVisible(true);
    // hideMuteAndTitle hides the button even right after setMuteVisible(true).
    fader.hideMuteAndTitle();
    EXPECT_FALSE(mute()->isVisible());
    EXPECT_FALSE(title()->isVisible());
    fader.setIndex(3);
    EXPECT_EQ(fader.index(), 3);
}

// The scale beside a fader under the platform's font and an 11-point one,
// in a fader made under that font and in one whose font changes while it
// is open: every label keeps its sign and digits, and the meter its room.
TEST(GainScaleWidget, EveryLabelIsWholeUnderTheDesktopFonts)
{
    // setFont affects every widget in the process, so the font is saved and restored. open is
    // built before the loop so that it covers a fader whose font changes while it is shown.
    const QFont before = QApplication::font();
    VolWidget open;
    open.show();
    for (const QFont& font : windowfit::desktopFonts()) {
        SCOPED_TRACE(font.toString().toStdString());
        QApplication::setFont(font);
        VolWidget fader;
        fader.setName("INPUT 1");
        fader.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fader));
        // Lets the font-change events and layout reach both faders before labels and widths are
        // measured.
        QApplication::processEvents();
        for (VolWidget* shown : {&fader, &open}) {
            EXPECT_EQ(scalelabels::labelsCut(*shown), QStringList());
            // Each fader's meter must keep at least 18 pixels of width.
            EXPECT_GE(namedChild<VolIndicatorWidget>(shown, "frame")->width(), 18);
        }
        saveSnapshot(&fader, QStringLiteral("widgets"), QStringLiteral("volwidget-%1pt").arg(font.pointSize()));
    }
    QApplication::setFont(before);
}

TEST(VolIndicatorWidget, LevelIsLimitedAndFillsFromTheBottom)
{
    VolIndicatorWidget meter;
    meter.resize(20, 104);
    const QImage initial = picture(meter);
    // Levels above 1 clamp to 1 and NaN becomes 0, but -1e30 is stored as given.
    meter.setValue(1.7f);
    EXPECT_EQ(meter.value(), 1.0f);
    const QImage full = picture(meter);
    meter.setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(meter.value(), 0.0f);
    const QImage empty = picture(meter);
    meter.setValue(-1e30f);
    EXPECT_EQ(meter.value(), -1e30f);
    // Far below zero draws like the empty bar and converts nothing huge.
    const QImage below = picture(meter);
    const QRect filled = differingPixels(full, below);
    // On a 20x104 meter the fill spans columns 2..17 and rows 2..101, leaving two pixels on every
    // side.
    EXPECT_EQ(filled, QRect(QPoint(2, 2), QPoint(17, 101))) << "the whole bar, from row 2 to H-3";
    EXPECT_EQ(differingPixels(empty, below), QRect()) << "level 0 leaves the bar empty";
    EXPECT_EQ(differingPixels(initial, empty), QRect()) << "it starts empty";
    // Half: the lower half of the bar's 100 rows.
    meter.setValue(0.5f);
    // Half of the bar's 100 rows is 50, so the fill starts at row 101 - 50 + 1 = 52.
    EXPECT_EQ(differingPixels(picture(meter), below).top(), 52);
}

// Every meter of a channel strip, a PEQ editor, the input mixer, a limiter
// tile and a rack row starts at nothing: nothing lit until a level is set.
TEST(Meters, EveryMeterStartsAtNothing)
{
    LevelIndicator across;
    across.resize(200, 30);
    LevelIndicator upright;
    upright.setMode(2);
    upright.resize(12, 30);
    VolWidget fader;
    auto* faderMeter = namedChild<VolIndicatorWidget>(&fader, "frame");
    ChannelInfo header;
    auto* headerMeter = namedChild<LevelIndicator>(&header, "levelIndicator");
    FrameLimiterExt limiter;
    // Each meter's value is captured when the table is built, before any level is set, so the
    // first loop checks the starting state.
    const struct
    {
        const char* name;
        QWidget* meter;
        float value;
    } meters[] = {
        {"level bar", &across, across.value()},
        {"upright level bar", &upright, upright.value()},
        {"fader meter", faderMeter, faderMeter->value()},
        {"channel header meter", headerMeter, headerMeter->value()},
        {"limiter tile", &limiter, limiter.level()},
    };
    for (const auto& m : meters) {
        EXPECT_EQ(m.value, 0.0f) << m.name;
        const QImage image = picture(*m.meter);
        EXPECT_EQ(vividPixels(image, image.rect()), 0) << m.name;
    }
    // Given a level, the same pictures light: the check above can see it.
    across.setValue(0.5f);
    upright.setValue(0.5f);
    fader.setLevel(0.5f);
    header.setLevel(0.5f);
    limiter.setLevel(0.5f);
    for (const auto& m : meters) {
        const QImage image = picture(*m.meter);
        EXPECT_GT(vividPixels(image, image.rect()), 0) << m.name;
    }
}

TEST(LevelIndicator, HorizontalBarAndScale)
{
    LevelIndicator meter;
    // Mode 1, horizontal, is the default.
    EXPECT_EQ(meter.mode(), 1);
    meter.resize(200, 30);
    const QImage initial = picture(meter);
    meter.setValue(0.0f);
    const QImage empty = picture(meter);
    EXPECT_EQ(differingPixels(initial, empty), QRect()) << "it starts empty";
    meter.setValue(0.5f);
    EXPECT_EQ(meter.value(), 0.5f);
    const QImage half = picture(meter);
    // On a 200-pixel-wide meter, 0.5 changes columns 0..99 within rows 1..9.
    EXPECT_EQ(differingPixels(empty, half), QRect(QPoint(0, 1), QPoint(99, 9)));
    meter.setValue(7.0f);
    const QImage over = picture(meter);
    meter.setValue(1.0f);
    // A value of 7 draws exactly like 1.
    EXPECT_EQ(differingPixels(over, picture(meter)), QRect());
    // The scale below the bar is drawn whatever the value.
    const QRect scaleArea(0, 12, 200, 18);
    const QRect changed = differingPixels(empty, over);
    EXPECT_FALSE(changed.intersects(scaleArea));
}

TEST(LevelIndicator, VerticalBarGrowsUpward)
{
    LevelIndicator meter;
    meter.setMode(2);
    meter.resize(20, 100);
    meter.setValue(0.0f);
    const QImage empty = picture(meter);
    meter.setValue(-3.0f);
    // In mode 2 a negative value draws like 0, and infinity draws as a full bar.
    EXPECT_EQ(differingPixels(empty, picture(meter)), QRect());
    meter.setValue(std::numeric_limits<float>::infinity());
    const QImage full = picture(meter);
    // Even a full bar leaves the top row out (top + h - (h - 1)).
    EXPECT_EQ(differingPixels(empty, full), QRect(QPoint(1, 1), QPoint(18, 99)));
    meter.setValue(0.5f);
    const QRect half = differingPixels(empty, picture(meter));
    // Half fills from int(100 - 99 * 0.5) = 50 down to row 99.
    EXPECT_EQ(half.top(), int(100 - 99 * 0.5));
    EXPECT_EQ(half.bottom(), 99);
}

TEST(LevelIndicator, ValueFromAnotherThreadArrivesQueued)
{
    LevelIndicator meter;
    meter.resize(100, 20);
    std::thread poller([&meter] {
        for (int i = 1; i <= 20; ++i)
            meter.setValue(i / 20.0f);
    });
    // Each setValue from the worker thread is queued. The value stays 0 until processEvents runs
    // them, and then the last one, 20 / 20 = 1.0, holds.
    poller.join();
    // Nothing reached the widget until the GUI thread runs its events.
    EXPECT_EQ(meter.value(), 0.0f);
    QApplication::processEvents();
    EXPECT_EQ(meter.value(), 1.0f);
    // On the GUI thread setValue applies at once.
    meter.setValue(0.25f);
    EXPECT_EQ(meter.value(), 0.25f);
}

TEST(ChannelInfo, ShortcutEditAndMeter)
{
    ChannelInfo info;
    info.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    auto* title = namedChild<QLabel>(&info, "labelTitle");
    auto* edit = namedChild<QLineEdit>(&info, "edtChannelLabel");
    auto* meter = namedChild<LevelIndicator>(&info, "levelIndicator");
    EXPECT_EQ(info.objectName(), QStringLiteral("ChannelInfo"));
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Frame"));
    EXPECT_EQ(title->text(), QStringLiteral("TextLabel"));
    EXPECT_EQ(edit->maxLength(), 3);
    EXPECT_EQ(meter->minimumHeight(), 24);

    QSignalSpy spy(&info, &ChannelInfo::shortcutChanged);
    info.setShortcut(QStringLiteral("IN1"));
    // Setting the same shortcut a second time emits nothing, so the count stays 1.
    info.setShortcut(QStringLiteral("IN1"));
    ASSERT_EQ(spy.count(), 1);
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abcd"));
    // maxLength 3 cuts "abcd" to "abc".
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    // One for the clear, three for the accepted characters.
    ASSERT_EQ(spy.count(), 5);
    EXPECT_EQ(spy.last().at(0).toString(), QStringLiteral("abc"));

    info.setName(QStringLiteral("Output 2"));
    EXPECT_EQ(title->text(), QStringLiteral("Output 2"));
    info.setLevel(0.8f);
    EXPECT_EQ(meter->value(), 0.8f);
}

TEST(FormProgress, CancelIsReportedAndTheDialogStays)
{
    FormProgress form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Progress"));
    auto* message = namedChild<QLabel>(&form, "label");
    auto* cancel = namedChild<QPushButton>(&form, "buttonCancel");
    EXPECT_EQ(message->text(), QStringLiteral("Download..."));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // A maximum of 0 makes the progress bar a busy indicator with no percentage.
    EXPECT_EQ(namedChild<QProgressBar>(&form, "progressBar")->maximum(), 0);
    EXPECT_EQ(form.windowModality(), Qt::WindowModal);
    EXPECT_EQ(form.maximumSize(), QSize(400, 64));
    form.setMessage(QStringLiteral("Uploading"));
    EXPECT_EQ(message->text(), QStringLiteral("Uploading"));
    QSignalSpy spy(&form, &FormProgress::cancelOperation);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    // Cancel only reports; the dialog stays shown.
    EXPECT_TRUE(form.isVisible());
}

TEST(QProgressIndicator, CapsuleSizes)
{
    struct Case
    {
        int side, outer, inner, height, width, radius;
    };
    // Each row gives a widget side and the capsule sizes expected for it; side 0 gives all zeros.
    const Case cases[] = {{20, 9, 3, 6, 2, 1}, {120, 59, 22, 37, 8, 4}, {32, 15, 5, 10, 3, 1}, {0, 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        const QProgressIndicator::Capsule k = QProgressIndicator::capsuleFor(c.side);
        EXPECT_EQ(k.outerRadius, c.outer) << c.side;
        EXPECT_EQ(k.innerRadius, c.inner) << c.side;
        EXPECT_EQ(k.height, c.height) << c.side;
        EXPECT_EQ(k.width, c.width) << c.side;
        EXPECT_EQ(k.radius, c.radius) << c.side;
    }
}

TEST(QProgressIndicator, AnimationSteps)
{
    QProgressIndicator spinner;
    EXPECT_EQ(spinner.sizeHint(), QSize(120, 120));
    EXPECT_EQ(spinner.heightForWidth(37), 37);
    EXPECT_EQ(spinner.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(spinner.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(spinner.animationDelay(), 40);

    // The delay is set before the animation starts and does not start it.
    spinner.setAnimationDelay(25);
    EXPECT_FALSE(spinner.isAnimated());
    spinner.startAnimation();
    ASSERT_TRUE(spinner.isAnimated());
    QTimerEvent tick(1);
    // Each tick adds 30 degrees: 11 ticks reach 330 and the 12th wraps to 0.
    for (int i = 0; i < 11; ++i)
        QApplication::sendEvent(&spinner, &tick);
    EXPECT_EQ(spinner.angle(), 330);
    QApplication::sendEvent(&spinner, &tick);
    EXPECT_EQ(spinner.angle(), 0);
    QApplication::sendEvent(&spinner, &tick);
    // After one more tick at 30, startAnimation on the running spinner resets the angle to 0.
    spinner.startAnimation();
    EXPECT_EQ(spinner.angle(), 0);
    EXPECT_TRUE(spinner.isAnimated());
    spinner.setAnimationDelay(60);
    EXPECT_TRUE(spinner.isAnimated());
    spinner.stopAnimation();
    EXPECT_FALSE(spinner.isAnimated());
}

TEST(QProgressIndicator, PaintsOnlyWhenRunningOrAskedTo)
{
    QProgressIndicator spinner;
    spinner.resize(40, 40);
    QWidget plain;
    plain.resize(40, 40);
    const QImage blank = picture(plain);
    // A stopped spinner draws nothing, matching a plain widget of the same size.
    EXPECT_EQ(differingPixels(blank, picture(spinner)), QRect());
    spinner.setDisplayedWhenStopped(true);
    const QImage stopped = picture(spinner);
    EXPECT_FALSE(differingPixels(blank, stopped).isNull());
    spinner.setDisplayedWhenStopped(false);
    spinner.startAnimation();
    // While running, it draws the same picture it showed when stopped at angle 0.
    EXPECT_EQ(differingPixels(stopped, picture(spinner)), QRect());
    spinner.stopAnimation();
}
} // namespace

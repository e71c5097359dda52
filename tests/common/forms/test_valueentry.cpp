/*
 * Exercises the numeric keypad dialog ValueInputPad and the two widgets that open it, DoubleSpinEx
 * and ValueInput. setupFrom copies a source spin box's range and value into the pad. The pad shows
 * a sign prefix plus a magnitude and emits valueChanged once, on Enter. The owning widgets clamp
 * that value to their ParamRange and report it through their own signals. Pads opened from a
 * widget run modally, so the tests queue their key presses with whenPadOpens before the click that
 * opens the pad.
 */
#include "common/forms/doublespinex.h"
#include "common/models/tables.h"
#include "common/forms/valueinput.h"
#include "common/forms/valueinputpad.h"
#include "tests/support/testprinters.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Builds a ParamRange from its four fields; the float limits hold values such as -96 or 20000
// exactly.
ParamRange makeRange(float minValue, float maxValue, double step, const char* suffix)
{
    ParamRange r;
    r.minValue = minValue;
    r.maxValue = maxValue;
    r.step = step;
    r.suffix = suffix;
    return r;
}

QPushButton* keyOf(ValueInputPad* pad, QChar key)
{
    // Non-digit keys map to named buttons; any other character, such as '7', becomes pushButton_7.
    static const QMap<QChar, QString> names = {{'-', "pushButton_Minus"}, {'.', "pushButton_Dot"},
                                               {'D', "pushButton_Del"},   {'E', "pushButton_Enter"}};
    const QString name = names.value(key, QStringLiteral("pushButton_") + key);
    return pad->findChild<QPushButton*>(name);
}

// Clicks the keys of a sequence: digits, '.', '-', 'D' for Del, 'E' for Enter.
void press(ValueInputPad* pad, const QString& keys)
{
    for (QChar key : keys) {
        QPushButton* button = keyOf(pad, key);
        // A missing key fails the test and stops the rest of the sequence.
        ASSERT_NE(button, nullptr) << QString(key).toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// The pad's display spin box, which carries the sign as a prefix and the magnitude as its value.
QDoubleSpinBox* display(ValueInputPad* pad)
{
    return pad->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox"));
}

// Runs `drive` on the first pad that opens below `owner` while a modal pad
// is running; when none opens within the call, does nothing. Returns true
// when a pad was found.
bool whenPadOpens(QWidget* owner, std::function<void(ValueInputPad*)> drive, bool* found)
{
    *found = false;
    // A zero-delay timer fires only when an event loop runs, which here is the modal pad's own
    // loop, started by the click that follows. With the owner as context, the call is dropped if
    // the owner is destroyed first.
    QTimer::singleShot(0, owner, [owner, drive, found] {
        auto* pad = owner->findChild<ValueInputPad*>();
        // With no pad below the owner, as with a disabled box, found stays false.
        if (!pad)
            return;
        *found = true;
        drive(pad);
        // A pad still shown after the keys is rejected, so its modal loop returns and the test
        // goes on.
        if (pad->isVisible())
            pad->reject();
    });
    return true;
}

struct PadCase
{
    const char* name;
    double min, max, start;
    const char* keys;     // without the final Enter
    QString prefix;       // display prefix after the keys
    double shown;         // display value after the keys
    double emitted;       // value emitted on Enter
};

// With source -3.5 in -96..12, the display shows prefix '-' and 3.5. A typed 150 shows the range
// maximum 100 yet emits 150, leaving clamping to the receiver. A third decimal is dropped and a
// repeated dot is ignored.
const PadCase padCases[] = {
    {"negative source shows sign and magnitude", -96, 12, -3.5, "", "-", 3.5, -3.5},
    {"digits beyond the range are emitted as typed", 0, 100, 0, "150", "", 100, 150},
    {"decimal point before the first digit", 0, 100, 7, ".5", "", 0.5, 0.5},
    {"a third decimal is ignored", 0, 100, 0, "1.234", "", 1.23, 1.23},
    {"minus twice restores the sign", -10, 10, 2, "--", "", 2, 2},
    {"minus negates the typed value", -20, 20, 0, "-12.5", "-", 12.5, -12.5},
    {"Del clears sign and value", -20, 20, -4, "D", "", 0, 0},
    {"Del then digits", -20, 20, -4, "D7", "", 7, 7},
    {"comma-free repeated dots", 0, 100, 0, "2..5", "", 2.5, 2.5},
};

class PadSequence : public ::testing::TestWithParam<PadCase>
{
};

TEST_P(PadSequence, ShowsAndEmits)
{
    const PadCase& c = GetParam();
    QDoubleSpinBox source;
    source.setRange(c.min, c.max);
    source.setValue(c.start);
    ValueInputPad pad;
    pad.setupFrom(&source);
    QSignalSpy spy(&pad, &ValueInputPad::valueChanged);
    press(&pad, QString::fromLatin1(c.keys));
    EXPECT_EQ(display(&pad)->prefix(), c.prefix) << c.name;
    EXPECT_DOUBLE_EQ(display(&pad)->value(), c.shown) << c.name;
    // Keys alone never emit; only Enter does.
    EXPECT_EQ(spy.count(), 0);
    press(&pad, QStringLiteral("E"));
    ASSERT_EQ(spy.count(), 1) << c.name;
    EXPECT_NEAR(spy.at(0).at(0).toDouble(), c.emitted, 1e-9) << c.name;
    EXPECT_EQ(pad.result(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(ValueInputPad, PadSequence, ::testing::ValuesIn(padCases),
                         [](const ::testing::TestParamInfo<PadCase>& info) { return std::to_string(info.index); });

TEST(ValueInputPad, SetupFromTheSourceBox)
{
    QDoubleSpinBox source;
    source.setRange(-96, 12);
    source.setSingleStep(0.25);
    source.setValue(-3.5);
    ValueInputPad pad;
    pad.setupFrom(&source);
    // Range -96..12 becomes display range 0..96, the magnitude of the minimum.
    EXPECT_EQ(display(&pad)->minimum(), 0.0);
    EXPECT_EQ(display(&pad)->maximum(), 96.0);
    EXPECT_EQ(display(&pad)->singleStep(), 0.25);
    EXPECT_TRUE(keyOf(&pad, '-')->isEnabled());
    EXPECT_EQ(pad.signedValue(), -3.5);
    EXPECT_TRUE(display(&pad)->isReadOnly());
    EXPECT_EQ(pad.windowTitle(), QStringLiteral("Value Input Pad"));
    EXPECT_TRUE(pad.windowFlags() & Qt::Popup);
    EXPECT_TRUE(keyOf(&pad, 'E')->isDefault());

    // A range of only positive values disables the minus key and keeps 20000 as the display
    // maximum.
    source.setRange(20, 20000);
    pad.setupFrom(&source);
    EXPECT_FALSE(keyOf(&pad, '-')->isEnabled());
    EXPECT_EQ(display(&pad)->maximum(), 20000.0);
}

TEST(ValueInputPad, RejectEmitsNothingAndHugeEntriesStayFinite)
{
    QDoubleSpinBox source;
    source.setRange(0, 100);
    ValueInputPad pad;
    pad.setupFrom(&source);
    QSignalSpy spy(&pad, &ValueInputPad::valueChanged);
    press(&pad, QStringLiteral("42"));
    pad.reject();
    EXPECT_EQ(spy.count(), 0);

    ValueInputPad big;
    big.setupFrom(&source);
    QSignalSpy bigSpy(&big, &ValueInputPad::valueChanged);
    // Four hundred nines, read as a number, exceed the double range; the emitted value must stay
    // finite while the display shows the maximum 100.
    for (int i = 0; i < 400; ++i)
        QTest::mouseClick(keyOf(&big, '9'), Qt::LeftButton);
    press(&big, QStringLiteral("E"));
    ASSERT_EQ(bigSpy.count(), 1);
    EXPECT_TRUE(std::isfinite(bigSpy.at(0).at(0).toDouble()));
    EXPECT_EQ(display(&big)->value(), 100.0);
}

// A shown spin box inside a window, with its keypad driven by a callback.
class SpinExTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The box is a child of window, so it is deleted with the fixture's window.
        box = new DoubleSpinEx(&window);
        window.resize(200, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The spin box's internal line edit, found by its object name, which receives double clicks
    // and typing.
    QLineEdit* edit() const { return box->findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit")); }

    QWidget window;
    DoubleSpinEx* box = nullptr;
};

TEST_F(SpinExTest, KeypadEntryReachesTheBoxOnceAndThePadIsFreed)
{
    // setParamRange hides the arrows, turns keyboard tracking off and takes the step.
    box->setParamRange(makeRange(0, 100, 0.5, "Hz"));
    EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_FALSE(box->keyboardTracking());
    EXPECT_EQ(box->singleStep(), 0.5);
    QSignalSpy changed(box, &DoubleSpinEx::changed);
    QPointer<ValueInputPad> seen;
    QString units;
    bool found = false;
    whenPadOpens(box, [&](ValueInputPad* pad) {
        seen = pad;
        units = pad->findChild<QLabel*>(QStringLiteral("labelUnits"))->text();
        press(pad, QStringLiteral("150E"));
    }, &found);
    // The double click opens the pad modally. The queued callback presses 1 5 0 Enter, and the box
    // clamps 150 to its maximum 100 before reporting it once.
    QTest::mouseDClick(edit(), Qt::LeftButton);
    ASSERT_TRUE(found);
    EXPECT_EQ(units, QStringLiteral("Hz"));
    EXPECT_EQ(box->value(), 100.0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toDouble(), 100.0);
    // The pad deleted itself when it closed.
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(box->findChild<ValueInputPad*>(), nullptr);
}

TEST_F(SpinExTest, EnterWithoutKeysOrEscapeChangesNothing)
{
    box->setParamRange(makeRange(-96, 12, 0.25, "dB"));
    box->setValue(-3.5);
    QSignalSpy changed(box, &DoubleSpinEx::changed);
    bool found = false;
    // Enter with no keys emits nothing; a typed 5 dismissed with Escape emits nothing either, so
    // the value stays -3.5.
    whenPadOpens(box, [](ValueInputPad* pad) { press(pad, QStringLiteral("E")); }, &found);
    QTest::mouseDClick(edit(), Qt::LeftButton);
    ASSERT_TRUE(found);
    whenPadOpens(box, [](ValueInputPad* pad) {
        press(pad, QStringLiteral("5"));
        QTest::keyClick(pad, Qt::Key_Escape);
    }, &found);
    QTest::mouseDClick(edit(), Qt::LeftButton);
    ASSERT_TRUE(found);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(box->value(), -3.5);
}

TEST_F(SpinExTest, DisabledBoxOpensNothingAndProgramChangesAreReported)
{
    box->setParamRange(makeRange(0, 10, 1, ""));
    box->setEnabled(false);
    // found starts true, so the test sees whenPadOpens reset it and no pad set it again.
    bool found = true;
    whenPadOpens(box, [](ValueInputPad*) {}, &found);
    QTest::mouseDClick(edit(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(found);

    QSignalSpy changed(box, &DoubleSpinEx::changed);
    box->setValue(4);
    // The second setValue with the same value reports nothing.
    box->setValue(4);
    ASSERT_EQ(changed.count(), 1);
    // After a NaN and a 1e300 pad value, the box holds its maximum 10.
    box->onPadValueChanged(std::numeric_limits<double>::quiet_NaN());
    box->onPadValueChanged(1e300);
    EXPECT_EQ(box->value(), 10.0);
    box->setIndex(7);
    EXPECT_EQ(box->index(), 7);
}

TEST_F(SpinExTest, TypedValueIsReportedWhenConfirmed)
{
    box->setEnabled(true);
    box->setParamRange(makeRange(-24, 24, 0.1, "dB"));
    box->setFocus();
    QSignalSpy changed(box, &DoubleSpinEx::changed);
    edit()->selectAll();
    QTest::keyClicks(edit(), QStringLiteral("-7.25"));
    EXPECT_EQ(changed.count(), 0); // no keyboard tracking
    // Return confirms the typed text and reports it once.
    QTest::keyClick(edit(), Qt::Key_Return);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_NEAR(changed.at(0).at(0).toDouble(), -7.25, 1e-9);
}

class ValueInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input.resize(220, 36);
        input.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&input));
    }

    ValueInput input;
};

TEST_F(ValueInputTest, PadEntryIsClampedAndReportedOnce)
{
    EXPECT_EQ(input.button()->text(), QStringLiteral("Gain"));
    EXPECT_EQ(input.unitLabel()->text(), QStringLiteral("dB"));
    // A fresh ValueInput shows Gain and dB and a 32-pixel-high button before any range is set.
    EXPECT_EQ(input.button()->minimumHeight(), 32);
    input.setParamRange(makeRange(-24, 0, 0.5, "dB"));
    QSignalSpy spy(&input, &ValueInput::valueChanged);
    QPointer<ValueInputPad> seen;
    bool found = false;
    whenPadOpens(&input, [&](ValueInputPad* pad) {
        seen = pad;
        press(pad, QStringLiteral("50E"));
    }, &found);
    // The button click opens the pad. 50 exceeds the range maximum 0, so the input clamps it and
    // reports 0 once.
    QTest::mouseClick(input.button(), Qt::LeftButton);
    ASSERT_TRUE(found);
    EXPECT_EQ(input.spinBox()->value(), 0.0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 0.0);
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(input.spinBox()->focusProxy(), nullptr);
}

TEST_F(ValueInputTest, SetValueNeverEmitsButTypingDoes)
{
    input.setButtonText(QStringLiteral("Delay"));
    input.setParamRange(makeRange(0, 32, 0.1, "ms"));
    EXPECT_EQ(input.button()->text(), QStringLiteral("Delay"));
    EXPECT_EQ(input.unitLabel()->text(), QStringLiteral("ms"));
    QSignalSpy spy(&input, &ValueInput::valueChanged);
    input.setValue(3.5f);
    // None of these setValue calls emits; the last one, 1e30, leaves the maximum 32.
    input.setValue(std::numeric_limits<float>::quiet_NaN());
    input.setValue(1e30f);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(input.spinBox()->value(), 32.0);

    QLineEdit* edit = input.spinBox()->findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit"));
    input.spinBox()->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12.3"));
    // Enter on the line edit confirms the typed 12.3 and emits valueChanged once.
    QTest::keyClick(edit, Qt::Key_Enter);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_NEAR(spy.at(0).at(0).toDouble(), 12.3, 1e-9);
}
} // namespace

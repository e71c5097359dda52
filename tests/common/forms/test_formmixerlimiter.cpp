// The input mixer and the limiter forms: filling, signals, bounded names,
// limiter ranges and the gain-reduction bar.
#include "common/forms/doublespinex.h"
#include "common/forms/formlimiterparams.h"
#include "common/forms/forminputmixer.h"
#include "tests/common/forms/formsnapshot.h"
#include "common/forms/framelimiterext.h"
#include "tests/common/forms/signalrecorder.h"
#include "common/forms/volwidget.h"
#include "tests/support/testprinters.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
VolWidget* fader(FormInputMixer* form, int i)
{
    // Fader object names count from 1, so i 0 finds "gain1" and i 3 finds "gain4"; an index with
    // no such child gives null.
    return form->findChild<VolWidget*>(QStringLiteral("gain%1").arg(i + 1));
}

QString faderTitle(FormInputMixer* form, int i)
{
    // Both lookups are dereferenced unchecked, so callers must pass an index whose fader exists (0
    // to 3 here).
    return fader(form, i)->findChild<QLabel*>(QStringLiteral("labelTitle"))->text();
}

void watchMixer(SignalRecorder* rec, FormInputMixer* form)
{
    // Records each emission under the signal's name, so tests can compare rec.lines() with text
    // such as "gainValueChanged(1, -6)".
    rec->watch(form, &FormInputMixer::gainValueChanged, QStringLiteral("gainValueChanged"));
    rec->watch(form, &FormInputMixer::muteChanged, QStringLiteral("muteChanged"));
}
} // namespace

TEST(FormInputMixer, WidgetsAndFilling)
{
    FormInputMixer form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Mixer"));
    EXPECT_EQ(form.size(), QSize(644, 407));
    auto* title = form.findChild<QLabel*>(QStringLiteral("labelTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("INPUT1 MIXER"));
    EXPECT_EQ(title->font().pointSize(), 12);
    // All four faders exist, and each reports its zero-based index, matching the offset fader()
    // adds to the name.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(fader(&form, i), nullptr);
        EXPECT_EQ(fader(&form, i)->index(), i);
    }
    auto* close = form.findChild<QPushButton*>(QStringLiteral("buttonClose"));
    EXPECT_FALSE(close->autoDefault());
    form.setTitle(QStringLiteral("INPUT2 MIXER"));
    EXPECT_EQ(title->text(), QStringLiteral("INPUT2 MIXER"));

    SignalRecorder rec;
    watchMixer(&rec, &form);
    // Filling fader 1 gives exactly one recorded line, carrying the index and the gain; -6.0f
    // prints as -6.
    form.setInput(1, "Mic", -6.0f, true);
    EXPECT_EQ(rec.lines(), QStringList{"gainValueChanged(1, -6)"}); // mute emits nothing
    EXPECT_EQ(faderTitle(&form, 1), QStringLiteral("Mic"));

    rec.clear();
    // Indices 4 and -1 lie outside the four faders; setInput and setInputLevel with them must emit
    // nothing and touch no fader.
    form.setInput(4, "Other", 3.0f, true);
    form.setInput(-1, "Other", 3.0f, true);
    form.setInputLevel(-1, 0.5f);
    form.setInputLevel(4, 0.5f);
    EXPECT_TRUE(rec.lines().isEmpty());
    // A null name is accepted and leaves the fader's title empty.
    form.setInput(2, nullptr, 0.0f, false);
    EXPECT_EQ(faderTitle(&form, 2), QString());
}

TEST(FormInputMixer, NameWithoutTerminatingZeroIsBounded)
{
    FormInputMixer form;
    // A full 12-byte field, followed in memory by the gain word.
    struct
    {
        char name[12];
        char next[8];
    } record;
    // The twelve bytes carry no terminating zero, and "XYZ" follows directly; if the name were
    // read past twelve bytes, the title would gain those letters.
    std::memcpy(record.name, "ABCDEFGHIJKL", 12);
    std::memcpy(record.next, "XYZ\0\0\0\0", 8);
    form.setInput(0, record.name, 0.0f, false);
    EXPECT_EQ(faderTitle(&form, 0), QStringLiteral("ABCDEFGHIJKL"));
    form.setInput(3, "Ch\xC3\xA9", 0.0f, false); // UTF-8
    EXPECT_EQ(faderTitle(&form, 3), QString::fromUtf8("Ch\xC3\xA9"));
}

TEST(FormInputMixer, FaderMovesAndMuteClicks)
{
    FormInputMixer form;
    // The form is shown so that the simulated click below reaches a visible button.
    form.show();
    SignalRecorder rec;
    watchMixer(&rec, &form);
    // The slider's integer steps are tenths of the signalled gain: -125 arrives as -12.5, tagged
    // with fader 2.
    fader(&form, 2)->findChild<QSlider*>()->setValue(-125);
    EXPECT_EQ(rec.lines(), QStringList{"gainValueChanged(2, -12.5)"});
    rec.clear();
    // Clicking mute on an unmuted fader 3 toggles it on, so muteChanged carries true.
    QTest::mouseClick(fader(&form, 3)->findChild<QPushButton*>(QStringLiteral("pushButtonMute")),
                      Qt::LeftButton);
    EXPECT_EQ(rec.lines(), QStringList{"muteChanged(3, true)"});

    // A relayed signal from something that is no fader carries index -1.
    rec.clear();
    // Calling the slot by name through the meta-object leaves no sending fader, so the form has no
    // index to attach.
    QMetaObject::invokeMethod(&form, "onGainValueChanged", Q_ARG(float, 1.0f));
    EXPECT_EQ(rec.lines(), QStringList{"gainValueChanged(-1, 1)"});
}

TEST(FormLimiterParams, ValuesRangesAndSignals)
{
    FormLimiterParams form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Limiter params"));
    EXPECT_EQ(form.size(), QSize(581, 258));
    // The spy counts paramChanged; setValue calls below must leave it untouched, and only the
    // typed edit adds one.
    QSignalSpy spy(&form, &FormLimiterParams::paramChanged);
    auto* peakThreshold = form.findChild<DoubleSpinEx*>(QStringLiteral("spinPeakThreshold"));
    auto* rmsAttack = form.findChild<DoubleSpinEx*>(QStringLiteral("spinRmsAttack"));
    auto* rmsDecay = form.findChild<DoubleSpinEx*>(QStringLiteral("spinRmsDecay"));
    auto* peakHold = form.findChild<DoubleSpinEx*>(QStringLiteral("spinPeakHold"));
    ASSERT_TRUE(peakThreshold && rmsAttack && rmsDecay && peakHold);

    // ExtLimUnused has no spin box, so this call changes nothing and emits nothing.
    form.setValue(ExtLimUnused, 5.0);
    form.setValue(ExtLimPeakThreshold, -6.0);
    EXPECT_EQ(peakThreshold->value(), -6.0);
    EXPECT_EQ(spy.count(), 0);

    // These bounds feed the clamp checked below: hold runs from 1 to 1000 in steps of 10, and
    // decay from 5 to 23 in steps of 1.
    EXPECT_EQ(peakHold->minimum(), 1.0);
    EXPECT_EQ(peakHold->maximum(), 1000.0);
    EXPECT_EQ(peakHold->singleStep(), 10.0);
    EXPECT_EQ(rmsDecay->minimum(), 5.0);
    EXPECT_EQ(rmsDecay->maximum(), 23.0);
    EXPECT_EQ(rmsDecay->singleStep(), 1.0);

    form.show();
    // Typing into the spin box's inner line edit and pressing Return commits the edit, and the
    // form reports it once with the field's enum and the typed value.
    QLineEdit* line = rmsAttack->findChild<QLineEdit*>();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("500"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<ExtLim_Index_t>(), ExtLimRmsAttack);
    EXPECT_EQ(spy.at(0).at(1).toDouble(), 500.0);

    // Out-of-range values are held to the range.
    form.setValue(ExtLimRmsDecay, 100.0);
    // 100 is above the decay maximum of 23, so the field holds 23; the count stays 1, because
    // setValue emits nothing even when the value is clamped.
    EXPECT_EQ(rmsDecay->value(), 23.0);
    EXPECT_EQ(spy.count(), 1);
    const QImage image = saveFormSnapshot(&form, QStringLiteral("formlimiterparams"));
    EXPECT_EQ(image.size(), form.size());
    // The fields are drawn enabled (white), the held value's too.
    const QLineEdit* decayField = rmsDecay->findChild<QLineEdit*>();
    // The colour is probed 4 px in from the field's right edge at half height, inside the field's
    // own background.
    EXPECT_EQ(colorAt(image, &form, decayField, QPoint(decayField->width() - 4, decayField->height() / 2)),
              QColor(Qt::white));
}

namespace
{
// Columns of the bar's middle row that are painted red-to-green (not the
// frame's background).
QVector<int> barColumns(FrameLimiterExt* frame)
{
    // The row sampled is 12 px above the bottom edge (y 52 for a 65-px frame). Column 2 of that
    // row is taken as the background, and every column that differs from it counts as lit.
    const QImage image = frame->grab().toImage();
    const int y = frame->height() - 1 - 12;
    const QRgb background = image.pixel(2, y);
    QVector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != background)
            columns.append(x);
    return columns;
}
} // namespace

TEST(FrameLimiterExt, ButtonAndBar)
{
    QWidget parent;
    auto* frame = new FrameLimiterExt(&parent);
    EXPECT_EQ(frame->size(), QSize(120, 65));
    auto* button = frame->findChild<QPushButton*>(QStringLiteral("pushButton"));
    EXPECT_EQ(button->text(), QStringLiteral("Limiter"));
    EXPECT_EQ(button->geometry(), QRect(10, 16, 101, 31));
    parent.show();
    // The frame relays its inner button's click as buttonClicked, exactly once per click.
    QSignalSpy spy(frame, &FrameLimiterExt::buttonClicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);

    // 120 pixels wide: W = 119, the bar runs from x 10 to 109. It starts
    // empty: no reduction shown until a device reports one.
    EXPECT_EQ(frame->level(), 0.0f);
    // A level of 0 paints no column in the sampled row.
    EXPECT_TRUE(barColumns(frame).isEmpty());
    // The bar is 100 px wide (x 10 to 109) and fills from its right end: 0.1 lights 10 columns, x
    // 100 to 109.
    frame->setLevel(0.1f);
    QVector<int> cols = barColumns(frame);
    ASSERT_FALSE(cols.isEmpty());
    EXPECT_EQ(cols.first(), 100);
    EXPECT_EQ(cols.last(), 109);
    const QImage tenth = frame->grab().toImage();
    // Same row as barColumns samples; the lit end at x 109 has a red component above 200.
    EXPECT_GT(qRed(tenth.pixel(109, frame->height() - 13)), 200); // the right end is red

    frame->setLevel(0.0f);
    EXPECT_TRUE(barColumns(frame).isEmpty());
    // A level of 1.0 lights the full span, x 10 to 109.
    frame->setLevel(1.0f);
    cols = barColumns(frame);
    ASSERT_FALSE(cols.isEmpty());
    EXPECT_EQ(cols.first(), 10);
    EXPECT_EQ(cols.last(), 109);
    // The level is held to 0..1: NaN is stored as 0 and 7 as 1.
    frame->setLevel(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(frame->level(), 0.0f);
    frame->setLevel(7.0f);
    EXPECT_EQ(frame->level(), 1.0f);
    frame->setLevel(0.5f);
    const QImage image = saveFormSnapshot(frame, QStringLiteral("framelimiterext"));
    EXPECT_EQ(image.size(), QSize(120, 65));
    // Half the bar from its right end (x 109) is lit.
    EXPECT_TRUE(isVivid(image.pixelColor(100, frame->height() - 13)));
    EXPECT_FALSE(isVivid(image.pixelColor(20, frame->height() - 13)));
}

TEST(FormInputMixer, Snapshot)
{
    FormInputMixer form;
    const char* names[] = {"Mic 1", "Line L", "Line R", "Aux"};
    const float gains[] = {-6.0f, 0.0f, -12.5f, 3.0f};
    // Input i gets level 0.2·(i+1), that is 0.2, 0.4, 0.6 and 0.8; only the last input is muted.
    for (int i = 0; i < 4; ++i) {
        form.setInput(i, names[i], gains[i], i == 3);
        form.setInputLevel(i, 0.2f * (i + 1));
    }
    const QImage image = saveFormSnapshot(&form, QStringLiteral("forminputmixer"));
    EXPECT_EQ(image.size(), form.size());
    // Halfway up the meters only the louder inputs are lit.
    QList<bool> litHalfway;
    // Each meter is sampled at its centre. Only levels 0.6 and 0.8 reach past half height, which
    // gives false, false, true, true.
    for (int i = 0; i < 4; ++i) {
        const QWidget* meter = fader(&form, i)->findChild<QWidget*>(QStringLiteral("frame"));
        litHalfway << isVivid(colorAt(image, &form, meter, QPoint(meter->width() / 2, meter->height() / 2)));
    }
    EXPECT_EQ(litHalfway, (QList<bool>{false, false, true, true}));
}

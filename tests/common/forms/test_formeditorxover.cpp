// The crossover editor: combos, loading, the three signals, latency
// labels, drags, copy bytes of "kelvane/xover-bands" and refused pastes.
#include "tests/common/forms/bandfixtures.h"
#include "common/forms/doublespinex.h"
#include "common/forms/formeditorxover.h"
#include "tests/common/forms/formsnapshot.h"
#include "tests/common/forms/namedchild.h"
#include "tests/common/forms/payloadbuilder.h"
#include "tests/common/forms/signalrecorder.h"
#include "common/forms/xoverview.h"
#include "tests/support/testprinters.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
// Builds a ParamRange with the given bounds, a step of 1 and the suffix "Hz"; both shared ranges
// below come from it.
ParamRange range(float lo, float hi)
{
    ParamRange r;
    r.minValue = lo;
    r.maxValue = hi;
    r.step = 1;
    r.suffix = "Hz";
    return r;
}

// These frequency bounds are the ones the tests check: a NaN frequency shows as 20, drags stop at
// 20000, spinFcMidLeft has maximum 20000 and a pasted 25000 is refused.
const ParamRange fcRange = range(20, 20000);
const ParamRange gainRange = range(-24, 12);

// The form has no parent, so the unique_ptr owns it; ranges are set before any values are loaded,
// so every spin box already carries the 20..20000 limits.
std::unique_ptr<FormEditorXOver> makeForm()
{
    auto form = std::make_unique<FormEditorXOver>(nullptr);
    form->setParamRanges(fcRange, gainRange);
    return form;
}

// All three signals go to one recorder, whose lines read as name plus arguments, e.g.
// "bandEnabled(1, 1)", so a test can compare the whole emission order at once.
void watchAll(SignalRecorder* rec, FormEditorXOver* form)
{
    rec->watch(form, &FormEditorXOver::filterChanged, QStringLiteral("filterChanged"));
    rec->watch(form, &FormEditorXOver::valueChanged, QStringLiteral("valueChanged"));
    rec->watch(form, &FormEditorXOver::bandEnabled, QStringLiteral("bandEnabled"));
}

// Field order is low-edge code, low-edge frequency, high-edge code, high-edge frequency, enable
// mask; the tests show mask value 2 enabling the low edge and 1 the high edge, so mask 1 leaves
// btnLowLeft unchecked and btnLowRight checked.
XOVER_BAND band(uint32_t lo, float loFc, uint32_t hi, float hiFc, uint32_t mask)
{
    return XOVER_BAND{lo, loFc, hi, hiFc, mask};
}

// Three adjacent bands meeting at 500 and 4000 Hz across 20..20000; masks 1, 3 and 2 leave the two
// outermost edges off and every inner edge on.
void loadSample(FormEditorXOver* form)
{
    form->setBandValues(0, band(0x11, 20, 0x12, 500, 1));
    form->setBandValues(1, band(0x22, 500, 0x42, 4000, 3));
    form->setBandValues(2, band(0x31, 4000, 0x34, 20000, 2));
}

// The slot is invoked by name through the meta-object, synchronously here since form and caller
// share a thread, and the result is read straight back from the clipboard under the crossover mime
// type.
QByteArray copied(FormEditorXOver* form)
{
    QMetaObject::invokeMethod(form, "onActionCopy");
    return QApplication::clipboard()->mimeData()->data(XOverBandsClipboard::mimeType);
}

// The clipboard takes ownership of the QMimeData, so it is never deleted here; any bytes, even
// malformed ones, can be placed before the paste slot runs.
void paste(FormEditorXOver* form, const QByteArray& bytes)
{
    auto* mime = new QMimeData;
    mime->setData(XOverBandsClipboard::mimeType, bytes);
    QApplication::clipboard()->setMimeData(mime);
    QMetaObject::invokeMethod(form, "onActionPaste");
}
} // namespace

TEST(FormEditorXOver, WidgetsCombosAndIcons)
{
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("XOver"));
    EXPECT_EQ(form->size(), QSize(962, 605));
    EXPECT_EQ(form->font().pointSize(), 10);
    // The outer combos belong to the lowest and highest edges of the whole crossover and offer
    // fewer codes than the inner ones; code 0x41 is absent from them.
    const char* outer[] = {"cbFilterLowLeft", "cbFilterHighRight"};
    const char* inner[] = {"cbFilterLowRight", "cbFilterMidLeft", "cbFilterMidRight", "cbFilterHighLeft"};
    for (const char* name : outer) {
        auto* combo = namedChild<QComboBox>(form.get(), name);
        EXPECT_EQ(combo->count(), 12) << name;
        EXPECT_EQ(combo->currentIndex(), -1) << name;
        EXPECT_EQ(combo->findData(0x41), -1) << name;
    }
    for (const char* name : inner) {
        auto* combo = namedChild<QComboBox>(form.get(), name);
        EXPECT_EQ(combo->count(), 16) << name;
        EXPECT_EQ(combo->itemText(15), QStringLiteral("FIR 4")) << name;
        EXPECT_EQ(combo->currentIndex(), -1) << name;
    }
    // The icons must exist as resources, otherwise the edge buttons would show no icon.
    for (const char* icon : {":/flat.png", ":/low.png", ":/high.png"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(icon))) << icon;
    auto* button = namedChild<QToolButton>(form.get(), "btnLowLeft");
    EXPECT_TRUE(button->isCheckable());
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(namedChild<QToolButton>(form.get(), "buttonCopy")->text(), QStringLiteral("Copy"));
    EXPECT_EQ(namedChild<QToolButton>(form.get(), "buttonPaste")->text(), QStringLiteral("Paste"));
    EXPECT_EQ(namedChild<QLabel>(form.get(), "label_4")->text(), QStringLiteral("Filter"));
    EXPECT_EQ(namedChild<QLabel>(form.get(), "labelLatencyMid")->text(), QStringLiteral("Estimated latency:"));
    EXPECT_EQ(namedChild<DoubleSpinEx>(form.get(), "spinFcMidLeft")->maximum(), 20000.0);
    // The view holds two entries per band, so index 3 is band 1's high edge and takes band 1's
    // colour.
    auto* view = namedChild<XOverView>(form.get(), "frame");
    EXPECT_EQ(view->bandCount(), 6);
    EXPECT_EQ(view->band(3).color, bandColor(1));
}

TEST(FormEditorXOver, LoadingSetsEdgesAndEnableStates)
{
    auto form = makeForm();
    // With mask 1 the low edge is off: its button unchecked, its combo and spin box disabled,
    // while the high edge stays active and its view entry gets the loaded frequency.
    form->setBandValues(0, band(0x21, 100, 0x12, 800, 1));
    EXPECT_FALSE(namedChild<QToolButton>(form.get(), "btnLowLeft")->isChecked());
    EXPECT_FALSE(namedChild<QComboBox>(form.get(), "cbFilterLowLeft")->isEnabled());
    EXPECT_FALSE(namedChild<DoubleSpinEx>(form.get(), "spinFcLowLeft")->isEnabled());
    EXPECT_TRUE(namedChild<QToolButton>(form.get(), "btnLowRight")->isChecked());
    EXPECT_TRUE(namedChild<DoubleSpinEx>(form.get(), "spinFcLowRight")->isEnabled());
    EXPECT_EQ(namedChild<QComboBox>(form.get(), "cbFilterLowLeft")->currentData().toInt(), 0x21);
    auto* view = namedChild<XOverView>(form.get(), "frame");
    EXPECT_FALSE(view->band(0).enabled);
    EXPECT_TRUE(view->band(1).enabled);
    EXPECT_EQ(view->band(0).filterType, 7);
    EXPECT_EQ(view->band(1).filterType, 4);
    EXPECT_EQ(view->band(1).fc, 800.0);

    // A FIR code is not offered by the outermost edges; a NaN frequency
    // becomes the lowest one; band numbers outside 0..2 are ignored.
    SignalRecorder rec;
    watchAll(&rec, form.get());
    // Code 0x41 is not offered by the outer combo, so its index stays -1, and the NaN frequency
    // falls to the range minimum of 20.
    form->setBandValues(2, band(0x31, 4000, 0x41, std::numeric_limits<float>::quiet_NaN(), 3));
    EXPECT_EQ(namedChild<QComboBox>(form.get(), "cbFilterHighRight")->currentIndex(), -1);
    EXPECT_EQ(namedChild<DoubleSpinEx>(form.get(), "spinFcHighRight")->value(), 20.0);
    // The recorder is cleared so only the two out-of-range band numbers are judged, and they must
    // emit nothing.
    rec.clear();
    form->setBandValues(3, band(0x31, 4000, 0x31, 5000, 3));
    form->setBandValues(-1, band(0x31, 4000, 0x31, 5000, 3));
    EXPECT_TRUE(rec.lines().isEmpty());
}

TEST(FormEditorXOver, EditsEmitTheirSignals)
{
    auto form = makeForm();
    loadSample(form.get());
    // Shown so mouse clicks reach the buttons and isVisible reports real visibility.
    form->show();
    SignalRecorder rec;
    watchAll(&rec, form.get());

    // Unchecking the mid band's low edge clears value 2 from mask 3, leaving 1.
    QTest::mouseClick(namedChild<QToolButton>(form.get(), "btnMidLeft"), Qt::LeftButton);
    EXPECT_EQ(rec.lines(), QStringList{"bandEnabled(1, 1)"});
    EXPECT_FALSE(namedChild<QComboBox>(form.get(), "cbFilterMidLeft")->isEnabled());

    rec.clear();
    // The sample loaded this edge off, so clicking turns mask 1 into 3.
    QTest::mouseClick(namedChild<QToolButton>(form.get(), "btnLowLeft"), Qt::LeftButton);
    EXPECT_EQ(rec.lines(), QStringList{"bandEnabled(0, 3)"});

    rec.clear();
    auto* highLeft = namedChild<QComboBox>(form.get(), "cbFilterHighLeft");
    // filterChanged carries band, parameter index 0 for the low-edge filter, and the code in
    // decimal: 0x41 is 65, 0x22 is 34.
    highLeft->setCurrentIndex(highLeft->findData(0x41));
    highLeft->setCurrentIndex(highLeft->findData(0x22));
    EXPECT_EQ(rec.lines(), (QStringList{"filterChanged(2, 0, 65)", "filterChanged(2, 0, 34)"}));
    // View entry 4 is band 2's low edge; after code 0x22 it draws type 7 with Q of 1/sqrt(2), and
    // the high latency label is hidden.
    auto* view = namedChild<XOverView>(form.get(), "frame");
    EXPECT_EQ(view->band(4).filterType, 7);
    EXPECT_DOUBLE_EQ(view->band(4).q, 0.707106781);
    EXPECT_FALSE(namedChild<QLabel>(form.get(), "labelLatencyHigh")->isVisible());

    rec.clear();
    // In valueChanged, parameter index 3 is the high-edge frequency, matching index 2 for the
    // low-edge frequency seen after the paste below.
    namedChild<DoubleSpinEx>(form.get(), "spinFcMidRight")->setValue(3500);
    EXPECT_EQ(rec.lines(), QStringList{"valueChanged(1, 3, 3500)"});
    EXPECT_EQ(view->band(3).fc, 3500.0);
}

TEST(FormEditorXOver, LatencyLabels)
{
    auto form = makeForm();
    form->show();
    auto* mid = namedChild<QLabel>(form.get(), "labelLatencyMid");
    // Both shown figures equal one period of the edge frequency at two decimals: 1000/1250 gives
    // 0.80 ms and 1000/18000 gives about 0.056, shown as 0.06.
    form->setBandValues(1, band(0x42, 1250, 0x22, 4000, 3));
    EXPECT_TRUE(mid->isVisible());
    EXPECT_EQ(mid->text(), QStringLiteral("Estimated latency: 0.80 ms"));
    form->setBandValues(1, band(0x32, 1250, 0x41, 18000, 3));
    EXPECT_EQ(mid->text(), QStringLiteral("Estimated latency: 0.06 ms"));
    form->setBandValues(1, band(0x32, 1250, 0x22, 18000, 0)); // enable plays no part
    EXPECT_FALSE(mid->isVisible());

    // Linkwitz-Riley 48 is drawn like Linkwitz-Riley 12.
    EXPECT_EQ(FormEditorXOver::xoverViewFilterType(0x14, 1), FormEditorXOver::xoverViewFilterType(0x11, 1));
    // Code 0x14 must share code 0x11's Q as well as its drawn type.
    EXPECT_EQ(FormEditorXOver::xoverViewQ(0x14), FormEditorXOver::xoverViewQ(0x11));
    // A code no combo offers still maps to view type 4.
    EXPECT_EQ(FormEditorXOver::xoverViewFilterType(0x99, 0), 4);
}

TEST(FormEditorXOver, DragsStayInsideTheFrequencyRange)
{
    auto form = makeForm();
    loadSample(form.get());
    // A fixed size and processed events give the view its final layout before marker positions are
    // read.
    form->resize(1000, 600);
    form->show();
    QApplication::processEvents();
    auto* view = namedChild<XOverView>(form.get(), "frame");
    SignalRecorder rec;
    watchAll(&rec, form.get());

    // Marker 1 is band 0's high edge, starting at 500 Hz.
    const QPoint from = view->markerRect(1).center();
    auto dragTo = [&](const QPoint& to) {
        // Each drag presses at the marker's current centre, since an earlier drag may have moved
        // it.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, view->markerRect(1).center());
        // The move is built by hand so it carries the held left button in its button state.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    };
    dragTo(from + QPoint(30, 40)); // vertical movement changes nothing
    // A drag yields two frequency reports; the first must equal the spin box value printed as a
    // float to nine significant digits.
    ASSERT_EQ(rec.lines().size(), 2);
    const double shown = namedChild<DoubleSpinEx>(form.get(), "spinFcLowRight")->value();
    EXPECT_EQ(rec.lines().at(0), QStringLiteral("valueChanged(0, 3, %1)").arg(float(shown), 0, 'g', 9));
    EXPECT_TRUE(rec.lines().at(1).startsWith(QStringLiteral("valueChanged(0, 3, ")));

    rec.clear();
    // Dragging near the right border clamps the frequency at the range maximum, and the last
    // report and the view entry both show 20000.
    dragTo(QPoint(view->width() - 45, from.y()));
    ASSERT_FALSE(rec.lines().isEmpty());
    EXPECT_EQ(rec.lines().last(), QStringLiteral("valueChanged(0, 3, 20000)"));
    EXPECT_EQ(view->band(1).fc, 20000.0);

    // A step that leaves the box at its maximum emits once.
    rec.clear();
    dragTo(QPoint(view->width() - 43, from.y()));
    EXPECT_EQ(rec.lines(), QStringList{"valueChanged(0, 3, 20000)"});
}

TEST(FormEditorXOver, CopyBytesAndPasteRoundTrip)
{
    auto form = makeForm();
    form->setBandValues(0, band(0, 20, 0x12, 500, 1));
    form->setBandValues(1, band(0x22, 500, 0x42, 4000, 3));
    form->setBandValues(2, band(0x31, 4000, 0, 20000, 2));
    // Code 0 on the two outermost edges is part of the fixture; the copy must match it byte for
    // byte, 436 bytes.
    const QByteArray bytes = copied(form.get());
    EXPECT_EQ(bytes.size(), 436);
    EXPECT_EQ(QString(bytes.toHex()), QString(xoverFixture().toHex()));

    SignalRecorder rec;
    watchAll(&rec, form.get());
    // Pasting what the form already holds changes no value, so no signal is expected.
    paste(form.get(), bytes); // unchanged: nothing to report
    EXPECT_TRUE(rec.lines().isEmpty());

    auto other = makeForm();
    SignalRecorder otherRec;
    watchAll(&otherRec, other.get());
    // A fresh form must reproduce the same bytes and report each differing value, e.g. band 1's
    // high filter 0x42 as 66 and band 2's low frequency 4000.
    paste(other.get(), bytes);
    EXPECT_EQ(copied(other.get()), bytes);
    EXPECT_TRUE(otherRec.lines().contains(QStringLiteral("bandEnabled(1, 3)")));
    EXPECT_TRUE(otherRec.lines().contains(QStringLiteral("filterChanged(1, 1, 66)")));
    EXPECT_TRUE(otherRec.lines().contains(QStringLiteral("valueChanged(2, 2, 4000)")));
}

TEST(FormEditorXOver, RefusedPastesChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QByteArray good = xoverFixture();
    // Wraps one map as the first of three, followed by two empty maps, so each case varies just
    // the first map's contents.
    auto firstMap = [](const QByteArray& map) { return PayloadBuilder().u32(3).raw(map).u32(0).u32(0).bytes(); };
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no bytes", QByteArray()},
        {"two maps", PayloadBuilder().u32(2).u32(0).u32(0).bytes()},
        {"four maps", PayloadBuilder().u32(4).u32(0).u32(0).u32(0).u32(0).bytes()},
        {"huge count", hex("7FFFFFFF") + good.mid(4)},
        {"cut short", good.left(300)},
        {"trailing bytes", good + hex("00000000")},
        {"NaN frequency", firstMap(PayloadBuilder().u32(1).entry("loFc", nan).bytes())},
        {"frequency above range", firstMap(PayloadBuilder().u32(1).entry("hiFc", 25000).bytes())},
        {"enable 0.5", firstMap(PayloadBuilder().u32(1).entry("hiEna", 0.5).bytes())},
        {"unknown code", firstMap(PayloadBuilder().u32(1).entry("loFilter", 0x55).bytes())},
        {"odd key length", PayloadBuilder().u32(3).u32(1).u32(5).raw("abcde").f64(1).bytes()},
    };
    auto form = makeForm();
    loadSample(form.get());
    // The copied bytes before any paste are the reference each refused paste must leave unchanged.
    const QByteArray before = copied(form.get());
    SignalRecorder rec;
    watchAll(&rec, form.get());
    // The recorder is never cleared, so any signal from any earlier case also fails every later
    // one.
    for (const auto& c : cases) {
        paste(form.get(), c.bytes);
        EXPECT_TRUE(rec.lines().isEmpty()) << c.name;
        EXPECT_EQ(copied(form.get()), before) << c.name;
    }
}

TEST(FormEditorXOver, CloseHidesTheDialog)
{
    auto form = makeForm();
    form->show();
    // The close button must hide the dialog and leave its result as Rejected.
    QTest::mouseClick(namedChild<QPushButton>(form.get(), "pushButton"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST(FormEditorXOver, Snapshot)
{
    auto form = makeForm();
    loadSample(form.get());
    form->resize(962, 605);
    const QImage image = saveFormSnapshot(form.get(), QStringLiteral("formeditorxover"));
    EXPECT_EQ(image.size(), form->size());
    // The curve of each of the three bands is drawn in its colour.
    const auto* view = form->findChild<QWidget*>(QStringLiteral("frame"));
    ASSERT_NE(view, nullptr);
    // Only the view's region of the snapshot is scanned, so other widgets in band colours cannot
    // count.
    const QImage plot = image.copy(QRect(view->mapTo(form.get(), QPoint(0, 0)), view->size()));
    // Each band's curve must cover more than 50 pixels of its own colour.
    for (int band = 0; band < 3; ++band)
        EXPECT_GT(pixelsLike(plot, bandColor(band)), 50) << "no curve of band " << band;
}

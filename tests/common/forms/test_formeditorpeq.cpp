// The PEQ editor: its widgets, the signals of filling and editing, graph
// drags, copy and paste through "kelvane/peq-bands" and hostile payloads.
#include "tests/common/forms/bandfixtures.h"
#include "common/forms/doublespinex.h"
#include "common/forms/formeditorpeq.h"
#include "common/forms/formglobalpeq.h"
#include "tests/common/forms/formsnapshot.h"
#include "tests/support/logcapture.h"
#include "tests/common/forms/payloadbuilder.h"
#include "common/forms/peqbandsclipboard.h"
#include "common/forms/peqview.h"
#include "tests/common/forms/signalrecorder.h"
#include "common/forms/valueinput.h"
#include "common/forms/volwidget.h"
#include "tests/support/testprinters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// The step defaults to 0.01 and the suffix to empty.
ParamRange range(float lo, float hi, double step = 0.01, const char* suffix = "")
{
    ParamRange r;
    r.minValue = lo;
    r.maxValue = hi;
    r.step = step;
    r.suffix = suffix;
    return r;
}

// Shared ranges: Fc 20..20000 Hz, Q 0.05..20, Boost -24..12 dB, delay 0..32 ms. The Gain row takes
// the Boost range.
const ParamRange fcRange = range(20, 20000, 1, "Hz");
const ParamRange qRange = range(0.05f, 20);
const ParamRange boostRange = range(-24, 12, 0.5, "dB");
const ParamRange delayRange = range(0, 32, 0.1, "ms");

// The editor has no parent and is not shown. Tests that need focus, mouse clicks or visibility
// call show themselves.
std::unique_ptr<FormEditorPEQ> makeEditor(int bands)
{
    auto editor = std::make_unique<FormEditorPEQ>(nullptr);
    editor->createBands(bands, fcRange, qRange, boostRange, delayRange);
    return editor;
}

// Column 0 holds the row labels, so band b sits in column b + 1. Rows are 0 button, 1 filter type,
// 2 Fc, 3 Q, 4 Boost, 5 Gain. Returns null where no widget sits, such as a band past the last.
QWidget* cell(FormEditorPEQ* editor, int row, int band)
{
    auto* grid = editor->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QLayoutItem* item = grid->itemAtPosition(row, band + 1);
    return item ? item->widget() : nullptr;
}
// Rows 0, 1 and 2..5 of a band's column, cast to their widget types; a cast to the wrong type
// yields null.
QToolButton* bandButton(FormEditorPEQ* e, int band) { return qobject_cast<QToolButton*>(cell(e, 0, band)); }
QComboBox* filterCombo(FormEditorPEQ* e, int band) { return qobject_cast<QComboBox*>(cell(e, 1, band)); }
DoubleSpinEx* box(FormEditorPEQ* e, int row, int band) { return qobject_cast<DoubleSpinEx*>(cell(e, row, band)); }

// Puts every editor signal, under its name, into one ordered list, so tests compare exact
// sequences such as "valueChanged(0, 1, 1000)".
void watchAll(SignalRecorder* rec, FormEditorPEQ* editor)
{
    rec->watch(editor, &FormEditorPEQ::bandButtonClicked, QStringLiteral("bandButtonClicked"));
    rec->watch(editor, &FormEditorPEQ::filterChanged, QStringLiteral("filterChanged"));
    rec->watch(editor, &FormEditorPEQ::valueChanged, QStringLiteral("valueChanged"));
    rec->watch(editor, &FormEditorPEQ::gainChanged, QStringLiteral("gainChanged"));
    rec->watch(editor, &FormEditorPEQ::delayChanged, QStringLiteral("delayChanged"));
    rec->watch(editor, &FormEditorPEQ::muteChanged, QStringLiteral("muteChanged"));
}

// What the editor shows, as a copy payload.
QByteArray shownBands(FormEditorPEQ* editor)
{
    // Calls the copy slot by name and returns the bytes under the PEQ MIME type. The clipboard is
    // process-wide, so this replaces whatever a previous step put there.
    QMetaObject::invokeMethod(editor, "onActionCopy");
    return QApplication::clipboard()->mimeData()->data(PeqBandsClipboard::mimeType);
}

void putOnClipboard(const QString& format, const QByteArray& bytes)
{
    // The clipboard takes ownership of the QMimeData.
    auto* mime = new QMimeData;
    mime->setData(format, bytes);
    QApplication::clipboard()->setMimeData(mime);
}

void paste(FormEditorPEQ* editor)
{
    // Paste reads whatever is on the clipboard at that moment; right after shownBands, that is the
    // editor's own bands.
    QMetaObject::invokeMethod(editor, "onActionPaste");
}

void fill(FormEditorPEQ* editor)
{
    // Band i gets type 1 + i % 9 and Fc 50 * (i + 1)^2, so band 0 is at 50 Hz and band 3 at 800
    // Hz. Q is 0.7 + 0.1 * i and Boost -6 + i. Gain is 0 on every third band and -1.5 otherwise,
    // and only even bands are enabled.
    for (int i = 0; i < editor->bandCount(); ++i)
        editor->setBandValues(i, FilterType(1 + i % 9), 50.0f * (i + 1) * (i + 1), 0.7f + 0.1f * i,
                              -6.0f + i, i % 3 == 0 ? 0.0f : -1.5f, i % 2 == 0);
}
} // namespace

TEST(FormEditorPEQ, WidgetsTextsAndRanges)
{
    auto editor = makeEditor(3);
    EXPECT_EQ(editor->objectName(), QStringLiteral("FormEditorPEQ"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Parametric EQ"));
    EXPECT_EQ(editor->size(), QSize(994, 575));
    EXPECT_EQ(editor->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(editor->actions().size(), 2);
    EXPECT_EQ(editor->actions().at(0)->text(), QStringLiteral("Copy"));
    EXPECT_EQ(editor->actions().at(1)->text(), QStringLiteral("Paste"));
    EXPECT_TRUE(editor->actions().at(0)->shortcut().isEmpty());

    // Pairs of object name and expected text; the first row label is empty.
    const char* labels[][2] = {{"label", ""},     {"label_2", "Filter Type"}, {"label2", "Fc"},
                               {"label1", "Q"},   {"label3", "Boost"},        {"label3_3", "Gain"}};
    // The row labels of the band table (the delay entry has a "label" of
    // its own).
    const QWidget* table = editor->findChild<QWidget*>(QStringLiteral("bandsContents"));
    ASSERT_NE(table, nullptr);
    for (auto& l : labels) {
        auto* label = table->findChild<QLabel*>(QString::fromLatin1(l[0]));
        ASSERT_NE(label, nullptr) << l[0];
        EXPECT_EQ(label->text(), QString::fromLatin1(l[1]));
    }
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("label2"))->font().pointSize(), 10);
    auto* view = editor->findChild<PEQView*>(QStringLiteral("frame"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->minimumSize(), QSize(800, 250));
    EXPECT_NE(editor->findChild<VolWidget*>(QStringLiteral("gainControl")), nullptr);
    auto* delay = editor->findChild<ValueInput*>(QStringLiteral("delayControl"));
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->button()->text(), QStringLiteral("Delay"));

    // Each combo lists nine types with none selected. The first is "Peaking Filter" and the last
    // carries data 9, so item data are type numbers, not indexes.
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(bandButton(editor.get(), b)->text(), QStringLiteral("Band %1").arg(b + 1));
        EXPECT_TRUE(bandButton(editor.get(), b)->isCheckable());
        QComboBox* combo = filterCombo(editor.get(), b);
        ASSERT_EQ(combo->count(), 9);
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("Peaking Filter"));
        EXPECT_EQ(combo->itemData(8).toInt(), 9);
        EXPECT_EQ(box(editor.get(), 2, b)->maximum(), 20000.0);
        EXPECT_EQ(box(editor.get(), 3, b)->minimum(), 0.05);
        EXPECT_EQ(box(editor.get(), 5, b)->minimum(), -24.0); // Gain takes the Boost range
    }
    // Column 4 lies past three bands, so no widget is there.
    EXPECT_EQ(cell(editor.get(), 0, 3), nullptr);
}

TEST(FormEditorPEQ, FillingEmitsTheChangesInOrder)
{
    auto editor = makeEditor(2);
    SignalRecorder rec;
    watchAll(&rec, editor.get());
    // Changes come out in order: Fc, Q and Boost values, then the filter type, then the button.
    // Value indexes 1..4 are Fc, Q, Boost and Gain. 0.7f prints as 0.699999988 with nine
    // significant digits.
    editor->setBandValues(0, FilterLowShelf, 1000.0f, 0.7f, -3.0f, 0.0f, true);
    // Fresh boxes hold Fc 20 and Q 0.05 (their minimum), Boost and Gain 0:
    // the unchanged Gain box reports nothing.
    EXPECT_EQ(rec.lines(), (QStringList{"valueChanged(0, 1, 1000)", "valueChanged(0, 2, 0.699999988)",
                                        "valueChanged(0, 3, -3)", "filterChanged(0, 2)",
                                        "bandButtonClicked(0, true)"}));
    rec.clear();
    // Type 0 is not in the combo, so it stays on type 2 while the graph band takes type 0.
    editor->setBandValues(0, FilterNone, 1000.0f, 0.7f, -3.0f, 0.0f, true); // same values, type 0
    EXPECT_TRUE(rec.lines().isEmpty());
    EXPECT_EQ(filterCombo(editor.get(), 0)->currentData().toInt(), 2);
    auto* view = editor->findChild<PEQView*>(QStringLiteral("frame"));
    EXPECT_EQ(view->band(0).filterType, 0);

    // A disabled band greys out its combo and boxes but keeps its button usable, and no
    // bandButtonClicked(1, false) is emitted.
    editor->setBandValues(1, FilterPeaking, 100.0f, 1.0f, 0.0f, 0.0f, false);
    EXPECT_FALSE(rec.lines().contains(QStringLiteral("bandButtonClicked(1, false)")));
    EXPECT_FALSE(box(editor.get(), 2, 1)->isEnabled());
    EXPECT_FALSE(filterCombo(editor.get(), 1)->isEnabled());
    EXPECT_TRUE(bandButton(editor.get(), 1)->isEnabled());

    // Values outside the ranges, or not numbers, never reach boxes or graph.
    rec.clear();
    // Fc 50000 clamps to 20000, NaN Q to the minimum 0.05, Boost 40 to 12 and Gain -100 to -24;
    // the graph gets the same clamped values.
    editor->setBandValues(1, FilterPeaking, 50000.0f, std::numeric_limits<float>::quiet_NaN(), 40.0f,
                          -100.0f, false);
    EXPECT_EQ(rec.lines(), (QStringList{"valueChanged(1, 1, 20000)", "valueChanged(1, 2, 0.0500000007)",
                                        "valueChanged(1, 3, 12)", "valueChanged(1, 4, -24)"}));
    EXPECT_EQ(view->band(1).fc, 20000.0);
    EXPECT_EQ(view->band(1).q, 0.05);
}

TEST(FormEditorPEQ, InvalidBandIndexIsLoggedAndIgnored)
{
    auto editor = makeEditor(3);
    SignalRecorder rec;
    watchAll(&rec, editor.get());
    LogCapture log;
    // -1, one past the last band, and 1000 each log an error naming the index, from both calls,
    // and emit nothing. The first logged level must be Error.
    for (int band : {-1, 3, 1000}) {
        log.clear();
        editor->setBandValues(band, FilterPeaking, 100.0f, 1.0f, 0.0f, 0.0f, true);
        editor->setBandArended(band);
        EXPECT_TRUE(log.contains(QStringLiteral("Invalid band index: %1").arg(band))) << band;
        EXPECT_EQ(log.levels().value(0), Logger::Error);
    }
    EXPECT_TRUE(rec.lines().isEmpty());
    // A valid index afterwards still works.
    editor->setBandValues(2, FilterPeaking, 100.0f, 1.0f, 0.0f, 0.0f, true);
    EXPECT_FALSE(rec.lines().isEmpty());
}

TEST(FormEditorPEQ, ArendedBandIsZeroedAndLocked)
{
    auto editor = makeEditor(2);
    editor->setBandValues(1, FilterPeaking, 100.0f, 2.0f, 3.0f, -2.0f, true);
    SignalRecorder rec;
    watchAll(&rec, editor.get());
    // Fc and Q drop to their minimums 20 and 0.05, and Boost and Gain drop to 0.
    editor->setBandArended(1);
    EXPECT_EQ(rec.lines(), (QStringList{"valueChanged(1, 1, 20)", "valueChanged(1, 2, 0.0500000007)",
                                        "valueChanged(1, 3, 0)", "valueChanged(1, 4, 0)"}));
    EXPECT_TRUE(bandButton(editor.get(), 1)->isChecked());
    EXPECT_FALSE(bandButton(editor.get(), 1)->isEnabled());
    EXPECT_FALSE(filterCombo(editor.get(), 1)->isEnabled());
    for (int row = 2; row <= 5; ++row)
        EXPECT_FALSE(box(editor.get(), row, 1)->isEnabled());
    // The button stays checked and the graph band stays enabled, although every control of the
    // band is locked.
    EXPECT_TRUE(editor->findChild<PEQView*>(QStringLiteral("frame"))->band(1).enabled);
}

TEST(FormEditorPEQ, UserEditsEmitTheirSignals)
{
    auto editor = makeEditor(2);
    fill(editor.get());
    editor->show();
    SignalRecorder rec;
    watchAll(&rec, editor.get());

    // fill left odd band 1 disabled, so one click enables it and its boxes.
    QTest::mouseClick(bandButton(editor.get(), 1), Qt::LeftButton);
    EXPECT_EQ(rec.lines(), QStringList{"bandButtonClicked(1, true)"});
    EXPECT_TRUE(box(editor.get(), 2, 1)->isEnabled());

    rec.clear();
    QComboBox* combo = filterCombo(editor.get(), 1);
    // Selected by data 7; the signal carries the type, not the combo index.
    combo->setCurrentIndex(combo->findData(7));
    EXPECT_EQ(rec.lines(), QStringList{"filterChanged(1, 7)"});

    struct Edit
    {
        int row;
        const char* typed;
        const char* expected;
    };
    // Each row types a value into one of band 1's boxes, with the line expected once Return is
    // pressed.
    const Edit edits[] = {
        {2, "440", "valueChanged(1, 1, 440)"},
        {3, "2.5", "valueChanged(1, 2, 2.5)"},
        {4, "-4.5", "valueChanged(1, 3, -4.5)"},
        {5, "6", "valueChanged(1, 4, 6)"},
    };
    for (const Edit& edit : edits) {
        rec.clear();
        QLineEdit* line = box(editor.get(), edit.row, 1)->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, QString::fromLatin1(edit.typed));
        EXPECT_TRUE(rec.lines().isEmpty()) << edit.typed; // nothing while typing
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(rec.lines(), QStringList{QString::fromLatin1(edit.expected)}) << edit.typed;
    }

    rec.clear();
    // setDelay from code emits nothing, but a change through the delay spin box emits
    // delayChanged.
    editor->setDelay(12.5f);
    EXPECT_TRUE(rec.lines().isEmpty());
    auto* delay = editor->findChild<ValueInput*>(QStringLiteral("delayControl"));
    delay->spinBox()->setValue(3.0);
    EXPECT_EQ(rec.lines(), QStringList{"delayChanged(3)"});

    rec.clear();
    // setGain does emit, and -3.25 comes out as -3.2, the fader's tenth position, printed as
    // -3.20000005.
    editor->setGain(-3.25f);
    EXPECT_EQ(rec.lines(), QStringList{"gainChanged(-3.20000005)"});
}

TEST(FormEditorPEQ, MuteIsForwardedOnceHoweverOftenItIsShown)
{
    auto editor = makeEditor(1);
    editor->setMuteVisible(true);
    editor->setMuteVisible(true);
    editor->show();
    QSignalSpy spy(editor.get(), &FormEditorPEQ::muteChanged);
    auto* mute = editor->findChild<VolWidget*>(QStringLiteral("gainControl"))
                     ->findChild<QPushButton*>(QStringLiteral("pushButtonMute"));
    ASSERT_NE(mute, nullptr);
    // setMuteVisible was called twice, yet one click yields one muteChanged.
    EXPECT_TRUE(mute->isVisible());
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

namespace
{
// Presses on a band's marker and drags it by (dx, dy) pixels.
void drag(PEQView* view, int band, const QPoint& to)
{
    // to is a point in the view, not an offset. The move event is built by hand so that it carries
    // the held left button between press and release.
    const QPoint from = view->markerRect(band).center();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
}
} // namespace

TEST(FormEditorPEQ, GraphDragsGoThroughTheBoxesAndStayInRange)
{
    auto editor = makeEditor(2);
    fill(editor.get());
    // Band 0 is set to known values before the drags, on top of fill's.
    editor->setBandValues(0, FilterPeaking, 1000.0f, 1.0f, 0.0f, 0.0f, true);
    editor->resize(1200, 700);
    editor->show();
    QApplication::processEvents();
    auto* view = editor->findChild<PEQView*>(QStringLiteral("frame"));
    SignalRecorder rec;
    watchAll(&rec, editor.get());

    // A step that changes the Fc box: the box's rounded value, then the
    // dragged one.
    const QPoint start = view->markerRect(0).center();
    drag(view, 0, start + QPoint(40, 0));
    // A 40-pixel move right yields exactly two lines. The first is the Fc box's rounded value
    // printed with nine digits, and it lies above 1000.
    ASSERT_EQ(rec.lines().size(), 2);
    EXPECT_TRUE(rec.lines().at(0).startsWith(QStringLiteral("valueChanged(0, 1, ")));
    const double rounded = box(editor.get(), 2, 0)->value();
    EXPECT_EQ(rec.lines().at(0), QStringLiteral("valueChanged(0, 1, %1)").arg(float(rounded), 0, 'g', 9));
    EXPECT_GT(rounded, 1000.0);

    // Far right lies beyond 20 kHz: the box stops at the maximum and so does
    // every value that goes out.
    rec.clear();
    // The plot rect inside the view: 40 pixels trimmed on the left, 41 on the right and 21 at the
    // bottom; the drags aim within it.
    const QRect plot = view->rect().adjusted(40, 0, -41, -21);
    drag(view, 0, QPoint(plot.right() - 5, view->markerRect(0).center().y()));
    ASSERT_FALSE(rec.lines().isEmpty());
    EXPECT_EQ(rec.lines().last(), QStringLiteral("valueChanged(0, 1, 20000)"));
    EXPECT_EQ(box(editor.get(), 2, 0)->value(), 20000.0);
    EXPECT_EQ(view->band(0).fc, 20000.0);

    // Already at the limit: one valueChanged per step.
    rec.clear();
    drag(view, 0, QPoint(plot.right() - 2, view->markerRect(0).center().y()));
    // Dragging further at the maximum gives a single repeated valueChanged of 20000.
    EXPECT_EQ(rec.lines(), QStringList{"valueChanged(0, 1, 20000)"});

    // A drag far up raises the boost only to the top of its range.
    rec.clear();
    drag(view, 0, QPoint(view->markerRect(0).center().x(), plot.top()));
    ASSERT_FALSE(rec.lines().isEmpty());
    // A drag up moves only Boost, index 3, and stops at 12. The loop checks that no line touches
    // Gain, index 4.
    EXPECT_EQ(rec.lines().last(), QStringLiteral("valueChanged(0, 3, 12)"));
    for (const QString& line : rec.lines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("valueChanged(0, 4"))) << line.toStdString();
}

TEST(FormEditorPEQ, CopyWritesTheFormatBytes)
{
    auto editor = makeEditor(1);
    editor->setBandValues(0, FilterPeaking, 1000.0f, 0.5f, -3.0f, 0.0f, true);
    // The payload is a count prefix followed by one band's bytes. It is compared as hex so a
    // mismatch prints readably.
    EXPECT_EQ(QString(shownBands(editor.get()).toHex()),
              QString((hex("00000001") + hex(peqBandFixture)).toHex()));

    auto empty = makeEditor(0);
    // An editor with no bands writes only the count.
    EXPECT_EQ(shownBands(empty.get()), hex("00000000"));
    SignalRecorder rec;
    watchAll(&rec, editor.get());
    paste(editor.get()); // the empty vector changes nothing
    EXPECT_TRUE(rec.lines().isEmpty());
}

TEST(FormEditorPEQ, PasteRoundTripsBetweenBandCounts)
{
    auto ten = makeEditor(10);
    fill(ten.get());
    const QByteArray copied = shownBands(ten.get());

    // Into an unchanged editor: nothing changes, nothing is emitted.
    SignalRecorder rec;
    watchAll(&rec, ten.get());
    // The editor's own copy pasted back emits nothing, because every value is already equal.
    paste(ten.get());
    EXPECT_TRUE(rec.lines().isEmpty());

    // Into five bands: bands 0 to 4 land, 5 to 9 are refused with the log.
    auto five = makeEditor(5);
    LogCapture log;
    SignalRecorder fiveRec;
    watchAll(&fiveRec, five.get());
    putOnClipboard(PeqBandsClipboard::mimeType, copied);
    // Ten bands pasted into five apply bands 0..4 and log an invalid index for each of bands 5..9.
    paste(five.get());
    EXPECT_FALSE(fiveRec.lines().isEmpty());
    for (int band = 5; band < 10; ++band)
        EXPECT_TRUE(log.contains(QStringLiteral("Invalid band index: %1").arg(band))) << band;
    QVector<PeqBandValues> tenBands, fiveBands;
    // Decoding both payloads checks that every field of bands 0..4 arrived unchanged.
    ASSERT_TRUE(PeqBandsClipboard::decode(copied, fcRange, qRange, boostRange, &tenBands));
    ASSERT_TRUE(PeqBandsClipboard::decode(shownBands(five.get()), fcRange, qRange, boostRange, &fiveBands));
    ASSERT_EQ(fiveBands.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fiveBands[i].type, tenBands[i].type) << i;
        EXPECT_EQ(fiveBands[i].fc, tenBands[i].fc) << i;
        EXPECT_EQ(fiveBands[i].q, tenBands[i].q) << i;
        EXPECT_EQ(fiveBands[i].boost, tenBands[i].boost) << i;
        EXPECT_EQ(fiveBands[i].gain, tenBands[i].gain) << i;
        EXPECT_EQ(fiveBands[i].enabled, tenBands[i].enabled) << i;
    }

    // And back from five into a fresh ten: bands 5 to 9 stay untouched.
    auto other = makeEditor(10);
    // The fresh editor's own payload is read before the paste, so band 7 can be checked against
    // its untouched state.
    const QByteArray before = shownBands(other.get());
    putOnClipboard(PeqBandsClipboard::mimeType, shownBands(five.get()));
    paste(other.get());
    QVector<PeqBandValues> otherBands, beforeBands;
    ASSERT_TRUE(PeqBandsClipboard::decode(shownBands(other.get()), fcRange, qRange, boostRange, &otherBands));
    ASSERT_TRUE(PeqBandsClipboard::decode(before, fcRange, qRange, boostRange, &beforeBands));
    EXPECT_EQ(otherBands[2].fc, tenBands[2].fc);
    EXPECT_EQ(otherBands[7].fc, beforeBands[7].fc);
    EXPECT_EQ(otherBands[7].enabled, beforeBands[7].enabled);
}

TEST(FormEditorPEQ, PasteOfPartialMapsAndIntoLockedBands)
{
    auto editor = makeEditor(3);
    fill(editor.get());
    editor->setBandArended(1);
    SignalRecorder rec;
    // The payload set next holds a band count of 2, then for each band its entry count and its
    // entries.
    watchAll(&rec, editor.get());
    // No "bandIndex": band 0; "filter" 3.7 selects type 3.
    putOnClipboard(PeqBandsClipboard::mimeType,
                   PayloadBuilder().u32(2).u32(2).entry("filter", 3.7).entry("fc", 500)
                       .u32(2).entry("bandIndex", 1).entry("fc", 800).bytes());
    LogCapture log;
    paste(editor.get());
    EXPECT_EQ(filterCombo(editor.get(), 0)->currentData().toInt(), 3);
    EXPECT_EQ(box(editor.get(), 2, 0)->value(), 500.0);
    // Band 1 was locked by setBandArended, so its entry is refused with a "locked" log and its Fc
    // stays at the minimum 20.
    EXPECT_EQ(box(editor.get(), 2, 1)->value(), 20.0); // locked band left alone
    EXPECT_FALSE(box(editor.get(), 2, 1)->isEnabled());
    EXPECT_TRUE(log.contains(QStringLiteral("locked")));
    // No emitted line may name band 1.
    for (const QString& line : rec.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("(1, "))) << line.toStdString();
}

TEST(FormEditorPEQ, HostilePayloadsChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QByteArray good = hex(peqBandFixture);
    // Every case must leave the editor byte-for-byte as before and emit nothing. Truncation,
    // counts beyond the data, non-finite or out-of-range values, bad band indexes, a repeated band
    // and trailing bytes each reject the whole payload, good entries included.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"huge count", hex("7FFFFFFF")},
        {"negative count", hex("80000000") + good},
        {"count above data", hex("00000003") + good},
        {"huge entry count", hex("00000001 7FFFFFFF")},
        {"huge key", PayloadBuilder().u32(1).u32(1).u32(0xFFFFFFF0).bytes()},
        {"cut in a value", (hex("00000001") + good).left(40)},
        {"NaN fc", PayloadBuilder().u32(1).u32(1).entry("fc", nan).bytes()},
        {"beyond float", PayloadBuilder().u32(1).u32(1).entry("gain", -1e308).bytes()},
        {"fc above range", PayloadBuilder().u32(1).u32(1).entry("fc", 40000).bytes()},
        {"boost above range", PayloadBuilder().u32(1).u32(2).entry("bandIndex", 1).entry("boost", 30).bytes()},
        {"band -1", PayloadBuilder().u32(1).u32(1).entry("bandIndex", -1).bytes()},
        {"band 2^31", PayloadBuilder().u32(1).u32(1).entry("bandIndex", 2147483648.0).bytes()},
        {"filter 1e10", PayloadBuilder().u32(1).u32(1).entry("filter", 1e10).bytes()},
        {"enabled 7", PayloadBuilder().u32(1).u32(1).entry("enabled", 7).bytes()},
        {"same band twice", PayloadBuilder().u32(2).u32(1).entry("fc", 100).u32(1).entry("fc", 200).bytes()},
        {"good then trailing", hex("00000001") + good + hex("0000")},
    };
    auto editor = makeEditor(3);
    fill(editor.get());
    editor->show();
    // The reference is the editor's own copy, so a change to any band shows as different bytes.
    const QByteArray before = shownBands(editor.get());
    SignalRecorder rec;
    watchAll(&rec, editor.get());
    for (const auto& c : cases) {
        putOnClipboard(PeqBandsClipboard::mimeType, c.bytes);
        paste(editor.get());
        EXPECT_TRUE(rec.lines().isEmpty()) << c.name;
        EXPECT_EQ(shownBands(editor.get()), before) << c.name;
    }
    // Another format on the clipboard is ignored.
    putOnClipboard(QStringLiteral("text/plain"), "bandIndex");
    paste(editor.get());
    EXPECT_TRUE(rec.lines().isEmpty());
}

TEST(FormEditorPEQ, EscapeAndWindowCloseLeaveItOpenCloseCloses)
{
    auto editor = makeEditor(1);
    editor->show();
    // Neither Escape nor close() hides the editor; only its pushButton accepts and hides it.
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_TRUE(editor->isVisible());
    editor->close();
    EXPECT_TRUE(editor->isVisible());
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("pushButton")), Qt::LeftButton);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->result(), QDialog::Accepted);

    editor->removeCloseButton();
    // A second removeCloseButton, with the button already gone, changes nothing.
    editor->removeCloseButton();
    EXPECT_EQ(editor->findChild<QPushButton*>(QStringLiteral("pushButton")), nullptr);
}

TEST(FormEditorPEQ, NoBandsAndManyBands)
{
    auto none = makeEditor(0);
    SignalRecorder rec;
    watchAll(&rec, none.get());
    // With zero bands, gain and delay still behave as in a full editor.
    none->setGain(2.0f);
    EXPECT_EQ(rec.lines(), QStringList{"gainChanged(2)"});
    rec.clear();
    none->setDelay(4.0f);
    EXPECT_TRUE(rec.lines().isEmpty());
    none->findChild<ValueInput*>(QStringLiteral("delayControl"))->spinBox()->setValue(2.5);
    EXPECT_EQ(rec.lines(), QStringList{"delayChanged(2.5)"});

    // More bands than colours: the colours repeat.
    auto many = makeEditor(13);
    auto* view = many->findChild<PEQView*>(QStringLiteral("frame"));
    EXPECT_EQ(view->bandCount(), 13);
    // Thirteen bands and ten colours: band i takes bandColor(i % 10), so bands 10..12 reuse
    // colours 0..2.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(view->band(i).color, bandColor(i % 10)) << i;
    many->setBandValues(12, FilterPeaking, 300.0f, 1.0f, 3.0f, 0.0f, true);
    EXPECT_TRUE(view->band(12).enabled);
}

TEST(FormGlobalPEQ, TabsAndClosing)
{
    FormGlobalPEQ window;
    EXPECT_EQ(window.objectName(), QStringLiteral("FormGlobalPEQ"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Parametric EQ"));
    EXPECT_EQ(window.size(), QSize(1068, 647));
    EXPECT_EQ(window.currentTabIndex(), -1);
    ASSERT_NE(window.controlsLayout(), nullptr);
    for (int i = 0; i < 3; ++i) {
        auto* page = new FormEditorPEQ(&window);
        page->createBands(2, fcRange, qRange, boostRange, delayRange);
        page->removeCloseButton();
        // addTab returns the new tab's index, and the first tab added becomes current.
        EXPECT_EQ(window.addTab(page, QStringLiteral("Input %1").arg(i + 1)), i);
    }
    EXPECT_EQ(window.currentTabIndex(), 0);
    window.show();
    // Unlike the editor, this window's close() hides it with result Rejected.
    window.close(); // the window's close button rejects it
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST(FormEditorPEQ, Snapshots)
{
    auto editor = makeEditor(10);
    fill(editor.get());
    // fill disables the odd bands; band 9 is also locked by setBandArended.
    editor->setBandArended(9);
    editor->setGain(-4.5f);
    editor->setDelay(1.25f);
    editor->setLevel(0.6f);
    editor->resize(1300, 620);
    const QImage image = saveFormSnapshot(editor.get(), QStringLiteral("formeditorpeq"));
    EXPECT_EQ(image.size(), editor->size());
    // Enabled bands (0, 2, 4, ...) are drawn, disabled ones are not: band 4
    // is the only cyan one, bands 3 and 5 the only magenta ones.
    const auto* view = editor->findChild<QWidget*>(QStringLiteral("frame"));
    ASSERT_NE(view, nullptr);
    // Crops the snapshot to the view's rectangle in editor coordinates.
    const QImage plot = image.copy(QRect(view->mapTo(editor.get(), QPoint(0, 0)), view->size()));
    EXPECT_GT(pixelsLike(plot, bandColor(4)), 1000);
    EXPECT_LT(pixelsLike(plot, bandColor(3)), 100);  // a few blended edge pixels at most

    FormGlobalPEQ window;
    for (int i = 0; i < 2; ++i) {
        auto* page = new FormEditorPEQ(&window);
        page->createBands(5, fcRange, qRange, boostRange, delayRange);
        fill(page);
        page->removeCloseButton();
        page->setMuteVisible(true);
        window.addTab(page, QStringLiteral("Input %1").arg(i + 1));
    }
    auto* mute = new QLabel(QStringLiteral("Mute"), &window);
    window.controlsLayout()->addWidget(mute, 0, 0);
    window.resize(1100, 700);
    const QImage windowImage = saveFormSnapshot(&window, QStringLiteral("formglobalpeq"));
    EXPECT_EQ(windowImage.size(), window.size());
    // The shown tab's view has the curve of its band 4.
    const QWidget* tabView = nullptr;
    // Only the current tab's page is visible, so its frame is the one drawn in the image.
    for (const auto* page : window.findChildren<FormEditorPEQ*>())
        if (page->isVisible())
            tabView = page->findChild<QWidget*>(QStringLiteral("frame"));
    ASSERT_NE(tabView, nullptr);
    const QImage tabPlot = windowImage.copy(QRect(tabView->mapTo(&window, QPoint(0, 0)), tabView->size()));
    EXPECT_GT(pixelsLike(tabPlot, bandColor(4)), 1000);
}

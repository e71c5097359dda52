// The rack device row: which panel each view mode shows, what the
// controller's calls show, and what the user's clicks report.
#include "common/forms/levelindicator.h"
#include "common/forms/userprompts.h"
#include "tests/common/forms/formsnapshot.h"
#include "tests/common/forms/namedchild.h"
#include "tests/support/testprinters.h"
#include "trellane/widgets/formipeditor.h"
#include "trellane/widgets/ipctrl.h"
#include "trellane/widgets/rackdeviceitem.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// One panel per view mode, the six setup panels then the seven system panels, in the same order as
// the cases in EachViewModeShowsItsOwnPanelAndTheMutesAlways.
const char* const panelNames[] = {"comboPreset",      "editIPAddr",       "panelInputMixer", "panelOutputLabels",
                                  "panelRouting",     "panelStatus",      "panelSysPreset",  "panelSysMute",
                                  "panelSysInput",    "panelSysOutput",   "panelSysGain",    "panelSysDelay",
                                  "panelSysPolarity"};

// The widgets of that kind in a panel, in layout order.
template <typename T>
QList<T*> panelWidgets(const RackDeviceItem& row, const char* panel)
{
    // Only direct items of the panel's layout are looked at; spacers and nested layouts give a
    // null widget, and qobject_cast of null skips them.
    QList<T*> widgets;
    const QLayout* layout = namedChild<QWidget>(&row, panel)->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* widget = qobject_cast<T*>(layout->itemAt(i)->widget()))
            widgets << widget;
    return widgets;
}

QList<QToolButton*> panelButtons(const RackDeviceItem& row, const char* panel)
{
    return panelWidgets<QToolButton>(row, panel);
}

// The mute buttons: the two inputs in the header, then the six outputs.
QList<QToolButton*> muteButtons(const RackDeviceItem& row)
{
    // The names count from 1: buttonMuteInput1 up to inputCount, then buttonMuteOutput1 up to
    // outputCount.
    QList<QToolButton*> buttons;
    for (int i = 1; i <= RackDeviceItem::inputCount; ++i)
        buttons << namedChild<QToolButton>(&row, QStringLiteral("buttonMuteInput%1").arg(i).toLatin1().constData());
    for (int n = 1; n <= RackDeviceItem::outputCount; ++n)
        buttons << namedChild<QToolButton>(&row, QStringLiteral("buttonMuteOutput%1").arg(n).toLatin1().constData());
    return buttons;
}

QString visiblePanel(const RackDeviceItem& row)
{
    // Names of the visible panels joined with no separator, so the result equals a single name
    // only when that panel alone shows; it needs a shown row, as isVisible does.
    QString shown;
    for (const char* name : panelNames)
        if (namedChild<QWidget>(&row, name)->isVisible())
            shown += QString::fromLatin1(name);
    return shown;
}

QPixmap mixerPicture()
{
    // A transparent 52 by 18 picture with a vertical line at x 3 and at x 49, each crossed by an 8
    // by 4 block, black on the left and red on the right, so a mixer button has a picture with two
    // distinct marks to draw.
    QPixmap pixmap(52, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int x : {3, 49}) {
        painter.drawLine(x, 1, x, 17);
        painter.fillRect(QRect(x - 4, 8, 8, 4), x == 3 ? Qt::black : Qt::red);
    }
    return pixmap;
}

// A row as a placed device that is online with a read-back preset shows it.
void fill(RackDeviceItem& row)
{
    row.setDeviceName(QStringLiteral("Amp-1 M3xV"));
    row.setIpAddress(QStringLiteral("10.0.0.2"));
    row.setOnline(true);
    // The status value is passed as it stands; this test only needs the row to hold one.
    row.setStatus(0x1F);
    row.setPresets({QStringLiteral("Main Hall"), QStringLiteral("Foyer"), QStringLiteral("Empty")}, 0);
    row.setPresetName(QStringLiteral("Main Hall"));
    row.setInputMixerIcon(0, mixerPicture());
    row.setInputMixerIcon(1, mixerPicture());
    row.clearOutputLabels();
    for (const char* label : {"SL", "SR", "TL", "TR", "FL", "FR"})
        row.addOutputLabel(QString::fromLatin1(label));
    const char* routes[] = {"L1", "L2", "M1", "M2", "X", "I1"};
    for (int n = 0; n < RackDeviceItem::outputCount; ++n) {
        row.setRoutingLabel(n, QString::fromLatin1(routes[n]));
        // Gains go 0, -1.5, -3 down to -7.5 and delays 0, 0.25 up to 1.25, one step per output.
        row.setOutputGain(n, -1.5f * float(n));
        row.setOutputDelay(n, 0.25f * float(n));
    }
    // Replaces the sixth output's -7.5 with no value.
    row.setOutputGain(5, std::nullopt);
    // Mute id 33 is the second output, by the ids in ClicksReportWhatWasClicked: 0 and 1 for the
    // inputs, 32 to 37 for the outputs.
    row.setMuted(33, true);
    // Polarity index 2 is the third output, counting from 0.
    row.setSysPolarity(2, true);
}
} // namespace

TEST(RackDeviceItem, EachViewModeShowsItsOwnPanelAndTheMutesAlways)
{
    // One filled row goes through all thirteen modes in turn, so each case starts from the panel
    // the case before left showing.
    RackDeviceItem row;
    fill(row);
    row.show();
    const struct
    {
        bool system;
        int mode;
        const char* panel;
        const char* picture;
    } cases[] = {
        {false, 0, "comboPreset", "row_setup_preset"},     {false, 1, "editIPAddr", "row_setup_ipaddr"},
        {false, 2, "panelInputMixer", "row_setup_input"},  {false, 3, "panelOutputLabels", "row_setup_output"},
        {false, 4, "panelRouting", "row_setup_routing"},   {false, 5, "panelStatus", "row_setup_status"},
        {true, 0, "panelSysPreset", "row_sys_preset"},     {true, 1, "panelSysMute", "row_sys_mute"},
        {true, 2, "panelSysInput", "row_sys_input"},       {true, 3, "panelSysOutput", "row_sys_output"},
        {true, 4, "panelSysGain", "row_sys_gain"},         {true, 5, "panelSysDelay", "row_sys_delay"},
        {true, 6, "panelSysPolarity", "row_sys_polarity"},
    };
    for (const auto& c : cases) {
        if (c.system)
            row.setSysViewMode(tl::SysViewModes(c.mode));
        else
            row.setViewMode(tl::SetupViewModes(c.mode));
        // Levels are set only once the meter's panel shows, since
        // MetersMoveOnlyWhileTheirPanelShows expects a level set under another panel to be
        // ignored.
        if (c.system && c.mode == 2) {
            row.setInputLevel(0, 0.7f);
            row.setInputLevel(1, 0.35f);
        }
        // Output levels rise from 0.15 to 0.90 in steps of 0.15, so each meter should light at
        // least as much as the one before.
        if (c.system && c.mode == 3)
            for (int n = 0; n < RackDeviceItem::outputCount; ++n)
                row.setOutputLevel(n, 0.15f * float(n + 1));
        EXPECT_EQ(visiblePanel(row), QString::fromLatin1(c.panel));
        const QList<QToolButton*> mutes = muteButtons(row);
        // The mute buttons must stay visible whatever panel is showing.
        for (QToolButton* mute : mutes)
            EXPECT_TRUE(mute->isVisible()) << c.panel;
        // As its rack list shows it: at its size hint.
        row.resize(row.sizeHint());
        // Each picture is saved under the case's name in the trellane group.
        const QImage picture = saveFormSnapshot(&row, QString::fromLatin1(c.picture), QStringLiteral("trellane"));
        const QStringList blank = textsNotDrawn(picture, &row);
        EXPECT_TRUE(blank.isEmpty()) << c.panel << ": " << blank.join(QLatin1Char(' ')).toStdString();
        // The meters show their levels in order: a higher one lights more.
        if (c.system && (c.mode == 2 || c.mode == 3)) {
            const int count = c.mode == 2 ? RackDeviceItem::inputCount : RackDeviceItem::outputCount;
            const QString meter = QLatin1String(c.mode == 2 ? "meterInput%1" : "meterOutput%1");
            // Vivid pixels counted inside each meter's area of the picture, in meter order from 1.
            std::vector<int> lit;
            for (int i = 1; i <= count; ++i)
                lit.push_back(vividPixels(picture, areaOf(&row, namedChild<QWidget>(&row, meter.arg(i).toLatin1()))));
            // Input 1 is at 0.7 and input 2 at 0.35; reversing puts the counts in rising order,
            // like the outputs.
            if (c.mode == 2)
                std::reverse(lit.begin(), lit.end());  // input 1 is the higher
            ASSERT_FALSE(lit.empty()) << c.panel;
            EXPECT_GT(lit.front(), 0) << c.panel;
            // The counts must never fall and the last must be above the first, so meters that all
            // lit the same amount fail too.
            EXPECT_TRUE(std::is_sorted(lit.begin(), lit.end()) && lit.front() < lit.back()) << c.panel;
        }
    }
    // Values that name no mode change nothing.
    row.setSysViewMode(tl::SysViewModes(7));
    // After the loop the system Polarity panel shows; an out-of-range system mode and a negative
    // setup mode both have to leave it showing.
    row.setViewMode(tl::SetupViewModes(-1));
    EXPECT_EQ(visiblePanel(row), QStringLiteral("panelSysPolarity"));
}

TEST(RackDeviceItem, ShowsWhatItsControllerGivesIt)
{
    RackDeviceItem row;
    // These spies prove that the setters below emit none of the user's signals.
    QSignalSpy power(&row, &RackDeviceItem::powerClicked);
    QSignalSpy preset(&row, &RackDeviceItem::presetIndexChanged);
    QSignalSpy mute(&row, &RackDeviceItem::sysMuteChanged);
    auto* number = namedChild<QLabel>(&row, "labelDeviceNumber");
    auto* status = namedChild<QLabel>(&row, "labelStatus");
    auto* online = namedChild<QLabel>(&row, "labelNetStatus");
    row.show();

    // A fresh row reads OFFLINE and hides labelNetStatus until setOnline(true).
    EXPECT_EQ(status->text(), QStringLiteral("OFFLINE"));
    EXPECT_FALSE(online->isVisible());
    row.setOnline(true);
    EXPECT_EQ(status->text(), QStringLiteral("ONLINE"));
    EXPECT_TRUE(online->isVisible());

    row.setIpAddress(QStringLiteral("192.168.1.27"));
    // The device number is the part after the last dot, here "27".
    EXPECT_EQ(number->text(), QStringLiteral("27"));
    EXPECT_EQ(namedChild<QLineEdit>(&row, "editIPAddr")->text(), QStringLiteral("192.168.1.27"));
    row.setIpAddress(QStringLiteral("amp"));
    // With no dot in the address, the whole text is shown as the number.
    EXPECT_EQ(number->text(), QStringLiteral("amp"));

    auto* powerButton = namedChild<QToolButton>(&row, "buttonPower");
    row.setStatus(8);
    // The power button's checked state follows setStatus: 8 checks it and 7 clears it again.
    EXPECT_TRUE(powerButton->isChecked());
    row.setStatus(7);
    EXPECT_FALSE(powerButton->isChecked());

    auto* combo = namedChild<QComboBox>(&row, "comboPreset");
    // setPresets fills the combo and selects the given index; a new list replaces the old one
    // whole.
    row.setPresets({"A", "B", "C"}, 2);
    EXPECT_EQ(combo->currentIndex(), 2);
    row.setPresets({"D", "E"}, 0);
    row.setCurrentPreset(1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("E"));
    // setPresetName selects the entry with that text and shows the name in panelSysPreset as well.
    row.setPresetName(QStringLiteral("D"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(namedChild<QLabel>(&row, "panelSysPreset")->text(), QStringLiteral("D"));

    // Id 32 is the first output, mutes[2], and id 1 the second input, mutes[1].
    row.setMuted(32, true);
    row.setMuted(1, true);
    const QList<QToolButton*> mutes = muteButtons(row);
    EXPECT_TRUE(mutes[1]->isChecked());
    EXPECT_TRUE(mutes[2]->isChecked());
    EXPECT_EQ(power.count() + preset.count() + mute.count(), 0) << "filling is never a user's change";

    // Before the first read-back the outputs read L L M H S S and the
    // routing buttons nothing; labels are replaced whole.
    QStringList labels;
    for (QToolButton* button : panelButtons(row, "panelOutputLabels"))
        labels << button->text();
    EXPECT_EQ(labels, QStringList({"L", "L", "M", "H", "S", "S"}));
    // After clear, a single add leaves exactly one label button.
    row.clearOutputLabels();
    row.addOutputLabel(QStringLiteral("Sub"));
    ASSERT_EQ(panelButtons(row, "panelOutputLabels").size(), 1);
    const QList<QToolButton*> routing = panelButtons(row, "panelRouting");
    ASSERT_EQ(routing.size(), RackDeviceItem::outputCount);
    EXPECT_TRUE(routing[0]->text().isEmpty());
    // Index 6 is past the last output, counting from 0; routing[5] has to keep "H2" afterwards.
    row.setRoutingLabel(5, QStringLiteral("H2"));
    row.setRoutingLabel(6, QStringLiteral("no such output"));
    EXPECT_EQ(routing[5]->text(), QStringLiteral("H2"));

    const QList<QToolButton*> gains = panelButtons(row, "panelSysGain");
    const QList<QToolButton*> delays = panelButtons(row, "panelSysDelay");
    ASSERT_EQ(gains.size(), RackDeviceItem::outputCount);
    ASSERT_EQ(delays.size(), RackDeviceItem::outputCount);
    // Gains are shown with one decimal and delays with two, both 0 on a fresh row.
    EXPECT_EQ(gains[0]->text(), QStringLiteral("0.0"));
    EXPECT_EQ(delays[0]->text(), QStringLiteral("0.00"));
    row.setOutputGain(0, -3.5f);
    row.setOutputDelay(0, 1.5f);
    // A delay with no value is shown as "-".
    row.setOutputDelay(1, std::nullopt);
    EXPECT_EQ(gains[0]->text(), QStringLiteral("-3.5"));
    EXPECT_EQ(delays[0]->text(), QStringLiteral("1.50"));
    EXPECT_EQ(delays[1]->text(), QStringLiteral("-"));
}

TEST(RackDeviceItem, MetersMoveOnlyWhileTheirPanelShows)
{
    RackDeviceItem row;
    row.show();
    const QList<LevelIndicator*> inputs = panelWidgets<LevelIndicator>(row, "panelSysInput");
    const QList<LevelIndicator*> outputs = panelWidgets<LevelIndicator>(row, "panelSysOutput");
    ASSERT_EQ(inputs.size(), RackDeviceItem::inputCount);
    ASSERT_EQ(outputs.size(), RackDeviceItem::outputCount);
    // With the Output panel showing, the input level is ignored and stays 0, while output 5 takes
    // its level.
    row.setSysViewMode(tl::SysViewModes::Output);
    row.setInputLevel(0, 0.5f);
    row.setOutputLevel(5, 0.8f);
    // Index 6 is past the last output; the call has to leave the meters as they are.
    row.setOutputLevel(6, 0.9f);
    EXPECT_EQ(inputs[0]->value(), 0.0f);
    EXPECT_EQ(outputs[5]->value(), 0.8f);
    row.setSysViewMode(tl::SysViewModes::Input);
    row.setInputLevel(1, 0.4f);
    // Index 31 is past the inputs; only input 1, counting from 0, moves.
    row.setInputLevel(31, 0.4f);
    EXPECT_EQ(inputs[1]->value(), 0.4f);
}

TEST(RackDeviceItem, ClicksReportWhatWasClicked)
{
    RackDeviceItem row;
    row.show();
    QSignalSpy mute(&row, &RackDeviceItem::sysMuteChanged);
    QSignalSpy polarity(&row, &RackDeviceItem::sysPolarityChanged);
    QSignalSpy routing(&row, &RackDeviceItem::editRouting);
    QSignalSpy gain(&row, &RackDeviceItem::sysGainClicked);
    QSignalSpy delay(&row, &RackDeviceItem::sysDelayClicked);
    QSignalSpy mixer(&row, &RackDeviceItem::editInputMixer);
    QSignalSpy power(&row, &RackDeviceItem::powerClicked);
    QSignalSpy preset(&row, &RackDeviceItem::presetIndexChanged);

    const QList<QToolButton*> mutes = muteButtons(row);
    // The ids sysMuteChanged reports for muteButtons' order: inputs 0 and 1, then outputs 32 to
    // 37.
    const int ids[] = {0, 1, 32, 33, 34, 35, 36, 37};
    for (int i = 0; i < mutes.size(); ++i) {
        // Each click happens under a different setup mode, so every mute button works whichever
        // panel shows; the first click on an unmuted button reports true.
        row.setViewMode(tl::SetupViewModes(i % 6));
        QTest::mouseClick(mutes[i], Qt::LeftButton);
        ASSERT_EQ(mute.count(), i + 1);
        EXPECT_EQ(mute.last(), QVariantList({ids[i], true}));
    }

    row.setSysViewMode(tl::SysViewModes::Polarity);
    ASSERT_EQ(panelButtons(row, "panelSysPolarity").size(), RackDeviceItem::outputCount);
    // The third button, index 2, which polarity reports below.
    QToolButton* third = panelButtons(row, "panelSysPolarity")[2];
    QTest::mouseClick(third, Qt::LeftButton);
    ASSERT_EQ(polarity.count(), 1);
    EXPECT_EQ(polarity.last(), QVariantList({2, true}));
    // An inverted output reads "-" and a normal one "+"; a second click turns the output back and
    // reports false.
    EXPECT_EQ(third->text(), QStringLiteral("-"));
    QTest::mouseClick(third, Qt::LeftButton);
    ASSERT_EQ(polarity.count(), 2);
    EXPECT_EQ(polarity.last(), QVariantList({2, false}));
    EXPECT_EQ(third->text(), QStringLiteral("+"));

    row.setViewMode(tl::SetupViewModes::Routing);
    for (QToolButton* button : panelButtons(row, "panelRouting"))
        QTest::mouseClick(button, Qt::LeftButton);
    // Each routing button reports once, so the count equals outputCount.
    EXPECT_EQ(routing.count(), RackDeviceItem::outputCount);

    row.setSysViewMode(tl::SysViewModes::Gain);
    ASSERT_EQ(panelButtons(row, "panelSysGain").size(), RackDeviceItem::outputCount);
    ASSERT_EQ(panelButtons(row, "panelSysDelay").size(), RackDeviceItem::outputCount);
    QTest::mouseClick(panelButtons(row, "panelSysGain")[4], Qt::LeftButton);
    row.setSysViewMode(tl::SysViewModes::Delay);
    QTest::mouseClick(panelButtons(row, "panelSysDelay")[1], Qt::LeftButton);
    ASSERT_EQ(gain.count(), 1);
    ASSERT_EQ(delay.count(), 1);
    // Gain and delay clicks report the 0-based index of their button.
    EXPECT_EQ(gain.last(), QVariantList({4}));
    EXPECT_EQ(delay.last(), QVariantList({1}));

    row.setViewMode(tl::SetupViewModes::Input);
    QTest::mouseClick(namedChild<QPushButton>(&row, "buttonInputMixer2"), Qt::LeftButton);
    QTest::mouseClick(namedChild<QPushButton>(&row, "buttonInputMixer1"), Qt::LeftButton);
    ASSERT_EQ(mixer.count(), 2);
    // Button names count from 1 and the reported index from 0: buttonInputMixer2 reports 1.
    EXPECT_EQ(mixer.at(0), QVariantList({1}));
    EXPECT_EQ(mixer.at(1), QVariantList({0}));

    row.setViewMode(tl::SetupViewModes::Status);
    QTest::mouseClick(namedChild<QToolButton>(&row, "buttonPower"), Qt::LeftButton);
    ASSERT_EQ(power.count(), 1);
    // The click reports the button's new checked state, true from the fresh row.
    EXPECT_EQ(power.last(), QVariantList({true}));

    row.setViewMode(tl::SetupViewModes::Preset);
    // setPresets emits nothing here, or the count below would be 2.
    row.setPresets({"A", "B"}, 0);
    // A change of the combo's own index is reported even when it is made in code rather than with
    // the mouse.
    namedChild<QComboBox>(&row, "comboPreset")->setCurrentIndex(1);
    ASSERT_EQ(preset.count(), 1);
    EXPECT_EQ(preset.last(), QVariantList({1}));
}

TEST(RackDeviceItem, APolarityTheControllerPutsBackStays)
{
    RackDeviceItem row;
    row.setSysViewMode(tl::SysViewModes::Polarity);
    row.show();
    // A controller that finds no polarity node for the output shows the
    // device's state again while the click is reported.
    QObject::connect(&row, &RackDeviceItem::sysPolarityChanged, &row,
                     [&row](int index, bool) { row.setSysPolarity(index, false); });
    ASSERT_FALSE(panelButtons(row, "panelSysPolarity").isEmpty());
    QToolButton* first = panelButtons(row, "panelSysPolarity")[0];
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(first->text(), QStringLiteral("+"));
}

TEST(RackDeviceItem, TheAddressEditorChangesTheAddressOnlyWhenAccepted)
{
    RackDeviceItem row;
    row.setIpAddress(QStringLiteral("10.0.0.2"));
    row.setViewMode(tl::SetupViewModes::IpAddr);
    QSignalSpy changed(&row, &RackDeviceItem::ipAddrChanged);
    QString shown;
    QString typed;
    int result = QDialog::Accepted;
    // Stands in for running the dialog: it records the address the editor opened with, optionally
    // types a new one, and returns the chosen result.
    UserPrompts::setDialogRunner([&](QDialog& dialog) {
        auto* ctrl = dialog.findChild<IPCtrl*>();
        EXPECT_NE(ctrl, nullptr);
        shown = ctrl->text();
        // With nothing typed, the dialog keeps the address it opened with.
        if (!typed.isEmpty())
            ctrl->setText(typed);
        return result;
    });
    QAction* edit = namedChild<QAction>(&row, "actionEditIPAddress");

    typed = QStringLiteral("10.0.0.9");
    // The action opens the editor on the current address; acceptance reports the typed address and
    // the device number follows it.
    edit->trigger();
    EXPECT_EQ(shown, QStringLiteral("10.0.0.2"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last(), QVariantList({QStringLiteral("10.0.0.9")}));
    EXPECT_EQ(namedChild<QLabel>(&row, "labelDeviceNumber")->text(), QStringLiteral("9"));

    typed.clear();
    edit->trigger();
    // Accepting the unchanged address still emits ipAddrChanged.
    EXPECT_EQ(changed.count(), 2) << "the same address accepted again is still reported";

    // A rejected dialog reports nothing, and editIPAddr keeps the last accepted address.
    result = QDialog::Rejected;
    typed = QStringLiteral("10.0.0.5");
    edit->trigger();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(namedChild<QLineEdit>(&row, "editIPAddr")->text(), QStringLiteral("10.0.0.9"));
    // Clears the runner, whose lambda holds references to locals of this test, before they go out
    // of scope.
    UserPrompts::setDialogRunner(nullptr);
}

// Renders every widget offscreen into $KL_TEST_OUTPUT/widgets/*.png, so that
// the pictures can be looked at and compared between builds.
#include "common/forms/channelinfo.h"
#include "common/forms/doublespinex.h"
#include "common/forms/forminputmixer.h"
#include "common/forms/formprogress.h"
#include "common/forms/levelindicator.h"
#include "common/forms/peqview.h"
#include "common/forms/qprogressindicator.h"
#include "common/models/tables.h"
#include "common/forms/valueinput.h"
#include "common/forms/valueinputpad.h"
#include "common/forms/volwidget.h"
#include "common/forms/xoverview.h"
#include "tests/support/testprinters.h"

#include "tests/support/snapshot.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
QImage save(QWidget& widget, const char* name)
{
    // Stores the picture under the "widgets" group with the given name and returns it for pixel
    // checks.
    return saveSnapshot(&widget, QStringLiteral("widgets"), QString::fromLatin1(name));
}

// Ten bands spread over the range, every filter type at least once.
void addTenBands(PEQView& view)
{
    // Fields are type, fc, q, boost and gain; the Butterworth and Bessel bands get q 0.
    const struct
    {
        int type;
        double fc, q, boost, gain;
    } bands[] = {
        {FilterButterworthHP, 30, 0, 0, 0},   {FilterLowShelf, 80, 1, 4, 0},    {FilterPeaking, 160, 4, -8, 0},
        {FilterPeaking, 400, 1.4, 5, 0},      {FilterGeneralHP, 25, 0.7, 0, 0}, {FilterPeaking, 1200, 2, -4, -2},
        {FilterPeaking, 3000, 0.8, 7, 0},     {FilterHighShelf, 8000, 1, -6, 0}, {FilterBesselLP, 16000, 0, 0, 0},
        {FilterGeneralLP, 22000, 1.2, 0, 0},
    };
    int i = 0;
    for (const auto& b : bands) {
        // The band index also selects the band's colour, so band i is drawn in bandColor(i).
        view.addBand(i, b.type, b.fc, b.q, b.boost, b.gain, bandColor(i), true);
        ++i;
    }
}
} // namespace

TEST(WidgetsRender, ResponseViews)
{
    PEQView peq;
    peq.resize(800, 350);
    addTenBands(peq);
    const QImage image = save(peq, "peqview_10bands");
    EXPECT_EQ(image.size(), QSize(800, 350));
    // The plot background shows in the plot and not in the label margins.
    EXPECT_EQ(image.pixelColor(607, 300), QColor(40, 40, 60));

    XOverView xover;
    xover.resize(600, 250);
    xover.setShowSum(false);
    xover.setFreqDragOnly(true);
    // Low-pass and high-pass pairs meet at 200 and 3000; each band's colour must cover more than
    // 50 pixels, so no curve vanishes under its partner.
    xover.addBand(0, FilterButterworthLP, 200, 0, 0, 0, bandColor(0), true);
    xover.addBand(1, FilterBesselHP, 200, 0, 0, 0, bandColor(1), true);
    xover.addBand(2, FilterButterworthLP, 3000, 0, 0, 0, bandColor(2), true);
    xover.addBand(3, FilterButterworthHP, 3000, 0, 0, 0, bandColor(3), true);
    const QImage curves = save(xover, "xoverview");
    EXPECT_EQ(curves.size(), QSize(600, 250));
    for (int band = 0; band < 4; ++band)
        EXPECT_GT(pixelsLike(curves, bandColor(band)), 50) << "no curve of band " << band;

    PEQView tiny;
    tiny.setFrameShape(QFrame::Box);
    tiny.resize(70, 40);
    addTenBands(tiny);
    const QImage small = save(tiny, "peqview_too_small");
    // At 70 by 40 the view is expected to leave its centre without the plot background.
    EXPECT_NE(small.pixelColor(35, 20), QColor(40, 40, 60));
}

TEST(WidgetsRender, LevelIndicatorModes)
{
    LevelIndicator horizontal;
    horizontal.resize(200, 30);
    horizontal.setValue(0.5f);
    const QImage across = save(horizontal, "levelindicator_mode1");
    EXPECT_EQ(across.size(), QSize(200, 30));
    // The bar runs along the top third, lit up to half its length.
    EXPECT_TRUE(isVivid(across.pixelColor(90, 4)));
    EXPECT_FALSE(isVivid(across.pixelColor(110, 4)));

    LevelIndicator vertical;
    // Mode 2 fills upward: 0.7 of 120 px reaches to about y 36, so y 40 is lit and y 30 is not.
    vertical.setMode(2);
    vertical.resize(20, 120);
    vertical.setValue(0.7f);
    const QImage upward = save(vertical, "levelindicator_mode2");
    EXPECT_EQ(upward.size(), QSize(20, 120));
    // Lit from the bottom up to 70 % of the height.
    EXPECT_TRUE(isVivid(upward.pixelColor(10, 115)));
    EXPECT_TRUE(isVivid(upward.pixelColor(10, 40)));
    EXPECT_FALSE(isVivid(upward.pixelColor(10, 30)));
}

TEST(WidgetsRender, FaderAndValueEntry)
{
    VolWidget fader;
    fader.setName("INPUT 1");
    fader.setGain(-6.0f);
    fader.setLevel(0.65f);
    fader.setMute(true);
    const QImage faderImage = save(fader, "volwidget");
    EXPECT_EQ(faderImage.size(), fader.size());
    // Its meter lit from the bottom, dark at the top.
    const auto* meter = fader.findChild<QWidget*>(QStringLiteral("frame"));
    ASSERT_NE(meter, nullptr);
    // At level 0.65 the meter is lit 4 px above its bottom and dark 4 px below its top.
    EXPECT_TRUE(isVivid(colorAt(faderImage, &fader, meter, QPoint(meter->width() / 2, meter->height() - 4))));
    EXPECT_FALSE(isVivid(colorAt(faderImage, &fader, meter, QPoint(meter->width() / 2, 4))));

    ValueInput input;
    input.setButtonText(QStringLiteral("Delay"));
    // The range is set before the value that is meant to fall inside it.
    input.setParamRange(defaultDelayOutputRange);
    input.setValue(2.5f);
    input.resize(200, 36);
    const QImage inputImage = save(input, "valueinput");
    EXPECT_EQ(inputImage.size(), QSize(200, 36));
    // The number is entered in a white field, not a disabled grey one.
    EXPECT_EQ(colorAt(inputImage, &input, input.spinBox(), QPoint(input.spinBox()->width() - 8, 4)), QColor(Qt::white));

    DoubleSpinEx source;
    source.setRange(-96, 12);
    source.setValue(-3.5);
    ValueInputPad pad;
    // The pad takes its setup from a spin box holding -3.5 in the range -96 to 12.
    pad.setupFrom(&source);
    pad.setUnits(QStringLiteral("dB"));
    // The pad is sized to its minimum size hint, widened to at least 100 by 100.
    pad.resize(pad.minimumSizeHint().expandedTo(QSize(100, 100)));
    const QImage padImage = save(pad, "valueinputpad");
    EXPECT_EQ(padImage.size(), pad.size());
    // The value field shows the value selected, ready to be typed over.
    const auto* field = pad.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // The centre of the value field must be vivid, which the selected text's highlight provides.
    EXPECT_TRUE(isVivid(colorAt(padImage, &pad, field, QPoint(field->width() / 2, field->height() / 2))));
}

TEST(WidgetsRender, NamesFromAPresetShowAsTheirText)
{
    // Channel and mixer-input names come from a device or a preset file:
    // markup in them is shown, never applied.
    const QString name = QStringLiteral("<b>x</b>");
    // The same markup reaches a ChannelInfo name, a mixer title and, as a char pointer, a fader
    // name.
    ChannelInfo info;
    info.setName(name);
    FormInputMixer mixer;
    mixer.setTitle(name);
    mixer.setInput(0, "<b>x</b>", 0.0f, false);
    const QLabel* labels[] = {info.findChild<QLabel*>(QStringLiteral("labelTitle")),
                              mixer.findChild<QLabel*>(QStringLiteral("labelTitle")),
                              mixer.findChild<VolWidget*>(QStringLiteral("gain1"))->findChild<QLabel*>(
                                  QStringLiteral("labelTitle"))};
    for (const QLabel* label : labels) {
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), name);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // The size hint must be at least as wide as the whole markup string, so no character is
        // cut off.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(name)) << "every character shown";
    }
}

TEST(WidgetsRender, ChannelInfoProgressAndBusyIndicator)
{
    ChannelInfo info;
    info.setName(QStringLiteral("Output 1"));
    info.setShortcut(QStringLiteral("OU1"));
    info.setLevel(0.4f);
    // Pending events are handled before the picture, so the level set above is shown.
    QApplication::processEvents();
    const QImage infoImage = save(info, "channelinfo");
    EXPECT_EQ(infoImage.size(), info.size());
    const auto* meter = info.findChild<LevelIndicator*>();
    ASSERT_NE(meter, nullptr);
    // At level 0.4 the meter's left end is lit and its right end is dark.
    EXPECT_TRUE(isVivid(colorAt(infoImage, &info, meter, QPoint(4, 4))));
    EXPECT_FALSE(isVivid(colorAt(infoImage, &info, meter, QPoint(meter->width() - 4, 4))));

    FormProgress progress;
    progress.setMessage(QStringLiteral("Reading preset..."));
    const QImage progressImage = save(progress, "formprogress");
    EXPECT_EQ(progressImage.size(), progress.size());
    const auto* bar = progress.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // The centre of the progress bar must be vivid, so the bar is drawn with a visible fill.
    EXPECT_TRUE(isVivid(colorAt(progressImage, &progress, bar, QPoint(bar->width() / 2, bar->height() / 2))));

    QProgressIndicator spinner;
    spinner.resize(120, 120);
    // Shown while stopped, the spokes are drawn without any animation running.
    spinner.setDisplayedWhenStopped(true);
    spinner.setColor(QColor(30, 90, 200));
    const QImage spinnerImage = save(spinner, "qprogressindicator");
    EXPECT_EQ(spinnerImage.size(), QSize(120, 120));
    // The spokes in its colour, the middle left empty.
    EXPECT_GT(pixelsLike(spinnerImage, QColor(30, 90, 200)), 100);
    // The centre of the indicator stays without colour, while the spokes carry more than 100
    // pixels of the set colour.
    EXPECT_FALSE(isVivid(spinnerImage.pixelColor(60, 60)));
}

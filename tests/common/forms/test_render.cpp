// Renders every widget offscreen into $KL_TEST_OUTPUT/widgets/*.png, so that
// the pictures can be looked at and compared between builds.
#include "common/forms/channelinfo.h"
#include "common/forms/doublespinex.h"
#include "common/forms/formprogress.h"
#include "common/forms/levelindicator.h"
#include "common/forms/peqview.h"
#include "common/forms/qprogressindicator.h"
#include "common/models/tables.h"
#include "common/forms/valueinput.h"
#include "common/forms/valueinputpad.h"
#include "common/forms/volwidget.h"
#include "common/forms/xoverview.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
QString outputFolder()
{
    QString root = qEnvironmentVariable("KL_TEST_OUTPUT");
    if (root.isEmpty())
        root = QDir::temp().filePath(QStringLiteral("kl-test-output"));
    const QString folder = QDir(root).filePath(QStringLiteral("widgets"));
    QDir().mkpath(folder);
    return folder;
}

// Saves the widget's picture and returns it for checks.
QImage save(QWidget& widget, const char* name)
{
    const QImage image = widget.grab().toImage();
    const QString path = QDir(outputFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
}

// Ten bands spread over the range, every filter type at least once.
void addTenBands(PEQView& view)
{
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
    xover.addBand(0, FilterButterworthLP, 200, 0, 0, 0, bandColor(0), true);
    xover.addBand(1, FilterBesselHP, 200, 0, 0, 0, bandColor(1), true);
    xover.addBand(2, FilterButterworthLP, 3000, 0, 0, 0, bandColor(2), true);
    xover.addBand(3, FilterButterworthHP, 3000, 0, 0, 0, bandColor(3), true);
    save(xover, "xoverview");

    PEQView tiny;
    tiny.setFrameShape(QFrame::Box);
    tiny.resize(70, 40);
    addTenBands(tiny);
    const QImage small = save(tiny, "peqview_too_small");
    EXPECT_NE(small.pixelColor(35, 20), QColor(40, 40, 60));
}

TEST(WidgetsRender, LevelIndicatorModes)
{
    LevelIndicator horizontal;
    horizontal.resize(200, 30);
    horizontal.setValue(0.5f);
    save(horizontal, "levelindicator_mode1");

    LevelIndicator vertical;
    vertical.setMode(2);
    vertical.resize(20, 120);
    vertical.setValue(0.7f);
    save(vertical, "levelindicator_mode2");
}

TEST(WidgetsRender, FaderAndValueEntry)
{
    VolWidget fader;
    fader.setName("INPUT 1");
    fader.setGain(-6.0f);
    fader.setLevel(0.65f);
    fader.setMute(true);
    save(fader, "volwidget");

    ValueInput input;
    input.setButtonText(QStringLiteral("Delay"));
    input.setParamRange(defaultDelayOutputRange);
    input.setValue(2.5f);
    input.resize(200, 36);
    save(input, "valueinput");

    DoubleSpinEx source;
    source.setRange(-96, 12);
    source.setValue(-3.5);
    ValueInputPad pad;
    pad.setupFrom(&source);
    pad.setUnits(QStringLiteral("dB"));
    pad.resize(pad.minimumSizeHint().expandedTo(QSize(100, 100)));
    save(pad, "valueinputpad");
}

TEST(WidgetsRender, ChannelInfoProgressAndBusyIndicator)
{
    ChannelInfo info;
    info.setName(QStringLiteral("Output 1"));
    info.setShortcut(QStringLiteral("OU1"));
    info.setLevel(0.4f);
    QApplication::processEvents();
    save(info, "channelinfo");

    FormProgress progress;
    progress.setMessage(QStringLiteral("Reading preset..."));
    save(progress, "formprogress");

    QProgressIndicator spinner;
    spinner.resize(120, 120);
    spinner.setDisplayedWhenStopped(true);
    spinner.setColor(QColor(30, 90, 200));
    save(spinner, "qprogressindicator");
}

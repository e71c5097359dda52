/*
 * Edits the six crossover edges of three bands and keeps the response view in step with the
 * widgets. Each edge is a button, a combo and a frequency box reached through edge(v), with v = 2
 * * band + side. The widget slots find v from their sender, emit the change as band v / 2, and
 * refresh the view and the latency labels. setParamRanges must run first, since it sets the box
 * ranges and adds the six view bands that later setBandFilter and setBandFreq calls address.
 * setBandValues, paste and user edits all write through the widgets, so combo and button changes
 * from any of them leave through the same slots and signals.
 */
#include "common/forms/formeditorxover.h"

#include "common/forms/doublespinex.h"
#include "common/logging/logger.h"
#include "ui_formeditorxover.h"
#include "common/forms/xoverbandsclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

// The edge-button icons live in this static library: their registration
// must be pulled in explicitly. Outside any namespace, as Qt requires.
static void initFormEditorXOverResources()
{
    Q_INIT_RESOURCE(formeditorxover);
}

namespace
{
constexpr int firLimit = 0x40; // codes above are FIR edges
} // namespace

FormEditorXOver::FormEditorXOver(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FormEditorXOver>())
{
    // Runs before setupUi so the resource holding the icons is registered when the form builds its
    // buttons.
    initFormEditorXOverResources();
    // Registered by name so filterChanged and bandEnabled can carry these types through queued
    // connections.
    qRegisterMetaType<xoverFilterType>("xoverFilterType");
    qRegisterMetaType<uint32_t>("uint32_t");
    m_ui->setupUi(this);

    // The actions are added to the dialog so any shortcuts they carry fire within it; the two
    // buttons only trigger them through setDefaultAction.
    addAction(m_ui->actionCopy);
    addAction(m_ui->actionPaste);
    m_ui->buttonCopy->setDefaultAction(m_ui->actionCopy);
    m_ui->buttonPaste->setDefaultAction(m_ui->actionPaste);
    connect(m_ui->actionCopy, &QAction::triggered, this, &FormEditorXOver::onActionCopy);
    connect(m_ui->actionPaste, &QAction::triggered, this, &FormEditorXOver::onActionPaste);

    // Both edges of a band share one slot per band; onButtonClicked tells them apart by the
    // sender's object name.
    connect(m_ui->btnLowLeft, &QToolButton::toggled, this, &FormEditorXOver::onButtonLowClicked);
    connect(m_ui->btnLowRight, &QToolButton::toggled, this, &FormEditorXOver::onButtonLowClicked);
    connect(m_ui->btnMidLeft, &QToolButton::toggled, this, &FormEditorXOver::onButtonMidClicked);
    connect(m_ui->btnMidRight, &QToolButton::toggled, this, &FormEditorXOver::onButtonMidClicked);
    connect(m_ui->btnHighLeft, &QToolButton::toggled, this, &FormEditorXOver::onButtonHighClicked);
    connect(m_ui->btnHighRight, &QToolButton::toggled, this, &FormEditorXOver::onButtonHighClicked);

    // Each combo lists every code, but the two outer combos skip codes above firLimit. Index -1
    // leaves each combo empty, so currentCode reads 0 until a band is loaded.
    for (int v = 0; v < 2 * bandCount; ++v) {
        QComboBox* combo = edge(v).combo;
        // The lowest high-pass and the highest low-pass offer no FIR.
        const bool outer = combo == m_ui->cbFilterLowLeft || combo == m_ui->cbFilterHighRight;
        for (const CodeName& entry : xoverFilterTypeNames)
            if (!outer || entry.code <= firLimit)
                combo->addItem(entry.name, entry.code);
        combo->setCurrentIndex(-1);
    }
    // Connected only after the combos are filled, so adding items and clearing the selection above
    // reach no slot.
    for (int v = 0; v < 2 * bandCount; ++v) {
        const Edge e = edge(v);
        connect(e.combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &FormEditorXOver::onCurrentIndexChanged);
        connect(e.box, QOverload<double>::of(&DoubleSpinEx::valueChanged), this,
                &FormEditorXOver::onSpinValueChanged);
    }

    // The view draws each edge alone and allows only the frequency to be dragged; drags come back
    // through onBandFreqChanged.
    m_ui->frame->setShowSum(false);
    m_ui->frame->setFreqDragOnly(true);
    connect(m_ui->frame, &PEQView::bandFreqChanged, this, &FormEditorXOver::onBandFreqChanged);
}

FormEditorXOver::~FormEditorXOver() = default;

// Any index other than 0 to 4 falls to the High band's upper edge, so callers keep v within 0 to
// 5.
FormEditorXOver::Edge FormEditorXOver::edge(int viewBand) const
{
    switch (viewBand) {
    case 0: return {m_ui->btnLowLeft, m_ui->cbFilterLowLeft, m_ui->spinFcLowLeft};
    case 1: return {m_ui->btnLowRight, m_ui->cbFilterLowRight, m_ui->spinFcLowRight};
    case 2: return {m_ui->btnMidLeft, m_ui->cbFilterMidLeft, m_ui->spinFcMidLeft};
    case 3: return {m_ui->btnMidRight, m_ui->cbFilterMidRight, m_ui->spinFcMidRight};
    case 4: return {m_ui->btnHighLeft, m_ui->cbFilterHighLeft, m_ui->spinFcHighLeft};
    default: return {m_ui->btnHighRight, m_ui->cbFilterHighRight, m_ui->spinFcHighRight};
    }
}

// Reverse of edge(): the widget is matched against all eighteen edge widgets. It returns -1 for
// any other sender, which every caller treats as nothing to do.
int FormEditorXOver::viewBandOf(const QObject* widget) const
{
    for (int v = 0; v < 2 * bandCount; ++v) {
        const Edge e = edge(v);
        if (widget == e.button || widget == e.combo || widget == e.box)
            return v;
    }
    return -1;
}

// An empty combo (index -1, as every combo starts) reads as code 0.
int FormEditorXOver::currentCode(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

// A code the combo does not list, such as a code above firLimit on an outer combo, leaves the
// previous selection unchanged and emits nothing.
void FormEditorXOver::selectCode(QComboBox* combo, int code)
{
    const int index = combo->findData(code, Qt::UserRole);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Even view bands are lower edges and draw as a high-pass; odd ones draw as a low-pass. Codes 0x41
// to 0x44 share the drawing of 0x11 to 0x14. Any other code, including the 0 of an empty combo,
// draws as FilterGeneralLP on either edge. Example: code 0x22 on view band 2 gives
// FilterButterworthHP.
int FormEditorXOver::xoverViewFilterType(xoverFilterType code, int viewBand)
{
    const bool lower = viewBand == 0 || viewBand == 2 || viewBand == 4;
    switch (code) {
    case 0x11: case 0x12: case 0x13: case 0x14:
    case 0x41: case 0x42: case 0x43: case 0x44:
        return lower ? FilterGeneralHP : FilterGeneralLP;
    case 0x21: case 0x22: case 0x23: case 0x24:
        return lower ? FilterButterworthHP : FilterButterworthLP;
    case 0x31: case 0x32: case 0x33: case 0x34:
        return lower ? FilterBesselHP : FilterBesselLP;
    default:
        return FilterGeneralLP;
    }
}

// This Q only shapes the drawn curve and reaches no signal; code 0 and unlisted codes get 0.5.
double FormEditorXOver::xoverViewQ(xoverFilterType code)
{
    switch (code) {
    case 0x21: case 0x22: case 0x23: case 0x24: return 0.707106781;
    case 0x31: case 0x32: case 0x33: case 0x34: return 0.577350269;
    case 0x41: case 0x42: case 0x43: case 0x44: return 1.0;
    default: return 0.5;
    }
}

// Every box gets the frequency range, and the gain range bounds both gain axes of the drags. The
// six view bands are then created disabled with zero values and coloured by v / 2, so the two
// edges of a band share a colour.
void FormEditorXOver::setParamRanges(const ParamRange& fc, const ParamRange& gain)
{
    m_fcRange = fc;
    m_gainRange = gain;
    for (int v = 0; v < 2 * bandCount; ++v)
        edge(v).box->setParamRange(fc);
    // A drag never takes a frequency outside the range.
    m_ui->frame->setDragRanges(fc, gain, gain);
    for (int v = 0; v < 2 * bandCount; ++v)
        m_ui->frame->addBand(v, 0, 0.0, 0.0, 0.0, 0.0, bandColor(v / 2), false);
}

void FormEditorXOver::setBandValues(int band, const XOVER_BAND& rec)
{
    // Band 3 or above would reach the High band's upper edge through edge()'s default, so it is
    // refused here.
    if (band < 0 || band >= bandCount) {
        LOG_WARNING() << "Invalid crossover band index:" << band;
        return;
    }
    const Edge lower = edge(2 * band);
    const Edge upper = edge(2 * band + 1);
    // Frequencies are clamped before they reach a box, and the view is later fed each box's
    // read-back value, so both show the same number.
    lower.box->setValue(m_fcRange.clamp(rec.loFc));
    upper.box->setValue(m_fcRange.clamp(rec.hiFc));
    // A changed combo index or button state runs onCurrentIndexChanged or onButtonClicked, which
    // emit just as for a user edit.
    selectCode(lower.combo, int(rec.loFilterType));
    selectCode(upper.combo, int(rec.hiFilterType));
    const bool lowerOn = (rec.enableMask & XOverLowerEdgeOn) != 0;
    const bool upperOn = (rec.enableMask & XOverUpperEdgeOn) != 0;
    lower.button->setChecked(lowerOn);
    upper.button->setChecked(upperOn);

    // The view is set directly because, when a combo or button already held the loaded value, no
    // change slot runs and the view would keep stale data. Gain stays 0 since an edge has none.
    XOverView* view = m_ui->frame;
    const struct
    {
        int v;
        int code;
        double fc;
        bool on;
    } edges[] = {{2 * band, int(rec.loFilterType), lower.box->value(), lowerOn},
                 {2 * band + 1, int(rec.hiFilterType), upper.box->value(), upperOn}};
    for (const auto& e : edges) {
        view->setBandFilter(e.v, xoverViewFilterType(e.code, e.v));
        view->setBandFreq(e.v, e.fc);
        view->setBandGain(e.v, 0.0);
        view->setBandQ(e.v, xoverViewQ(e.code));
        view->setBandEnabled(e.v, e.on);
    }

    // A disabled edge keeps its values but cannot be edited, matching what onButtonClicked does on
    // a click.
    lower.combo->setEnabled(lowerOn);
    lower.box->setEnabled(lowerOn);
    upper.combo->setEnabled(upperOn);
    upper.box->setEnabled(upperOn);
    updateLatencyLabels();
}

void FormEditorXOver::onButtonLowClicked(bool checked)
{
    onButtonClicked(0, checked);
}

void FormEditorXOver::onButtonMidClicked(bool checked)
{
    onButtonClicked(1, checked);
}

void FormEditorXOver::onButtonHighClicked(bool checked)
{
    onButtonClicked(2, checked);
}

// The enabled state lives only in the buttons: the mask is rebuilt from both of the band's
// buttons, so the owner always gets both bits. Example: the Mid band with only its right button
// checked sends band 1 and XOverUpperEdgeOn.
void FormEditorXOver::onButtonClicked(int band, bool checked)
{
    const QObject* source = sender();
    if (!source)
        return;
    // Any name not ending in Left counts as the upper edge.
    const int edgeIndex = source->objectName().endsWith(QLatin1String("Left")) ? 0 : 1;
    const int v = 2 * band + edgeIndex;
    const Edge e = edge(v);
    e.combo->setEnabled(checked);
    e.box->setEnabled(checked);
    m_ui->frame->setBandEnabled(v, checked);

    uint32_t mask = 0;
    if (edge(2 * band).button->isChecked())
        mask |= XOverLowerEdgeOn;
    if (edge(2 * band + 1).button->isChecked())
        mask |= XOverUpperEdgeOn;
    emit bandEnabled(band, mask);
}

// Example: a change on cbFilterMidRight gives v = 3, which is emitted as band 1, param 1 with the
// new code; the view then redraws that edge's type and Q.
void FormEditorXOver::onCurrentIndexChanged(int)
{
    const int v = viewBandOf(sender());
    if (v < 0)
        return;
    const int code = currentCode(edge(v).combo);
    emit filterChanged(v / 2, v % 2, code);
    m_ui->frame->setBandFilter(v, xoverViewFilterType(code, v));
    m_ui->frame->setBandQ(v, xoverViewQ(code));
    updateLatencyLabels();
}

// The frequency is sent as param v % 2 + 2, that is 2 for a lower edge and 3 for an upper one;
// view band 4 sends band 2, param 2.
void FormEditorXOver::onSpinValueChanged(double value)
{
    const int v = viewBandOf(sender());
    if (v < 0)
        return;
    emit valueChanged(v / 2, v % 2 + 2, float(value));
    m_ui->frame->setBandFreq(v, value);
    updateLatencyLabels();
}

void FormEditorXOver::onBandFreqChanged(int bandIndex, double freq)
{
    // The view numbers its bands the same way as edge(), so bandIndex is a view band from 0 to 5.
    if (bandIndex < 0 || bandIndex >= 2 * bandCount)
        return;
    // Kept inside the frequency range: nothing beyond it reaches the owner.
    const float dragged = m_fcRange.clamp(float(freq));
    edge(bandIndex).box->setValue(dragged);
    emit valueChanged(bandIndex / 2, bandIndex % 2 + 2, dragged);
    m_ui->frame->setBandFreq(bandIndex, dragged);
    updateLatencyLabels();
}

// There is one label per band. It reads the Low band's upper edge and the High band's lower edge.
// For Mid it reads the lower edge when that edge's code is above firLimit, else the upper edge. A
// label shows only for a code above firLimit. The latency is one period of fc in milliseconds, so
// 500 Hz shows 2.00 ms.
void FormEditorXOver::updateLatencyLabels()
{
    const struct
    {
        QComboBox* combo;
        DoubleSpinEx* box;
        QLabel* label;
    } triples[] = {
        {m_ui->cbFilterLowRight, m_ui->spinFcLowRight, m_ui->labelLatencyLow},
        currentCode(m_ui->cbFilterMidLeft) > firLimit
            ? decltype(triples[0]){m_ui->cbFilterMidLeft, m_ui->spinFcMidLeft, m_ui->labelLatencyMid}
            : decltype(triples[0]){m_ui->cbFilterMidRight, m_ui->spinFcMidRight, m_ui->labelLatencyMid},
        {m_ui->cbFilterHighLeft, m_ui->spinFcHighLeft, m_ui->labelLatencyHigh},
    };
    for (const auto& t : triples) {
        const double fc = t.box->value();
        // A frequency of 0 (a range that allows it) has no latency to show.
        if (currentCode(t.combo) <= firLimit || !(fc > 0.0)) {
            t.label->hide();
            continue;
        }
        const float latency = float(1000.0 / fc);
        t.label->setText(tr("Estimated latency: %1 ms").arg(double(latency), 0, 'f', 2));
        t.label->show();
    }
}

// Copies what the widgets show, so an empty combo copies as code 0; the clipboard takes ownership
// of the QMimeData.
void FormEditorXOver::onActionCopy()
{
    XOverBandsClipboard::Bands bands;
    for (int b = 0; b < bandCount; ++b) {
        const Edge lower = edge(2 * b);
        const Edge upper = edge(2 * b + 1);
        XOverBandValues& values = bands[size_t(b)];
        values.loEnabled = lower.button->isChecked();
        values.hiEnabled = upper.button->isChecked();
        values.loFilter = currentCode(lower.combo);
        values.hiFilter = currentCode(upper.combo);
        values.loFc = float(lower.box->value());
        values.hiFc = float(upper.box->value());
    }
    auto* mime = new QMimeData;
    mime->setData(XOverBandsClipboard::mimeType, XOverBandsClipboard::encode(bands));
    QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

void FormEditorXOver::onActionPaste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasFormat(XOverBandsClipboard::mimeType))
        return;
    XOverBandsClipboard::Bands bands;
    // A payload that fails decoding or lies outside m_fcRange changes nothing on the form.
    if (!XOverBandsClipboard::decode(mime->data(XOverBandsClipboard::mimeType), m_fcRange, &bands)) {
        LOG_WARNING() << "Clipboard crossover bands refused: malformed or out of range";
        return;
    }
    // Written through the widgets, so each changed button or combo emits bandEnabled or
    // filterChanged as a user edit would; a code a combo lacks is skipped by selectCode.
    for (int b = 0; b < bandCount; ++b) {
        const XOverBandValues& values = bands[size_t(b)];
        const Edge lower = edge(2 * b);
        const Edge upper = edge(2 * b + 1);
        lower.button->setChecked(values.loEnabled);
        upper.button->setChecked(values.hiEnabled);
        selectCode(lower.combo, values.loFilter);
        selectCode(upper.combo, values.hiFilter);
        lower.box->setValue(values.loFc);
        upper.box->setValue(values.hiFc);
    }
}

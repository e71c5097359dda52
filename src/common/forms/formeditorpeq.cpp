/*
 * Runs the PEQ editor dialog: a column of widgets for each band beside a PEQView graph, plus gain
 * and delay controls. createBands must come first, because it builds every band's BandParamsBlock
 * and graph band and wires the signals. Values arrive three ways: setBandValues from the program,
 * the spin boxes through onPadValueChanged, and graph drags through dragToBox. The last two emit
 * valueChanged with code 1 for fc, 2 for q, 3 for boost or 4 for gain, and keep the boxes and the
 * graph in step. Copy and paste move all bands through PeqBandsClipboard.
 */
#include "common/forms/formeditorpeq.h"

#include "common/forms/doublespinex.h"
#include "common/logging/logger.h"
#include "common/forms/peqbandsclipboard.h"
#include "ui_formeditorpeq.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QToolButton>

FormEditorPEQ::FormEditorPEQ(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FormEditorPEQ>())
{
    // Registering FilterType lets it travel through queued connections and QVariant.
    qRegisterMetaType<FilterType>("FilterType");
    m_ui->setupUi(this);
    // Adding the actions to the dialog makes their shortcuts work while this window is active.
    addAction(m_ui->actionCopy);
    addAction(m_ui->actionPaste);
    connect(m_ui->actionCopy, &QAction::triggered, this, &FormEditorPEQ::onActionCopy);
    connect(m_ui->actionPaste, &QAction::triggered, this, &FormEditorPEQ::onActionPaste);
}

FormEditorPEQ::~FormEditorPEQ() = default;

void FormEditorPEQ::createBands(int count, const ParamRange& fc, const ParamRange& q,
                                const ParamRange& boost, const ParamRange& delay)
{
    // The gain control takes the boost range.
    m_ui->gainControl->setParamRange(boost);
    m_ui->gainControl->hideMuteAndTitle();
    m_bandCount = count;
    m_fcRange = fc;
    m_qRange = q;
    m_boostRange = boost;
    // Both the graph and the boxes keep dragged values inside the ranges.
    m_ui->frame->setDragRanges(fc, boost, boost);

    // Band i fills grid column i + 1; rows 0 to 5 hold the button, filter type, fc, q, boost and
    // gain.
    for (int i = 0; i < m_bandCount; ++i) {
        auto block = std::make_shared<BandParamsBlock>();
        block->index = i;
        block->fcRange = fc;
        block->qRange = q;
        block->boostRange = boost;

        block->button = new QToolButton(this);
        block->button->setCheckable(true);
        block->button->setText(tr("Band %1").arg(i + 1));
        block->button->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));

        block->filter = new QComboBox(this);
        for (const CodeName& entry : filterTypeNames)
            block->filter->insertItem(block->filter->count(), entry.name, entry.code);
        // No type is selected at first. This happens before the combo box is connected, so no
        // filterChanged is sent, and the copy and filter handlers read index -1 as code 0.
        block->filter->setCurrentIndex(-1);

        block->fc = new DoubleSpinEx(this);
        block->q = new DoubleSpinEx(this);
        block->boost = new DoubleSpinEx(this);
        block->gain = new DoubleSpinEx(this);
        block->fc->setParamRange(fc);
        block->q->setParamRange(q);
        block->boost->setParamRange(boost);
        // The gain box is bounded by the boost range, which dragToBox also uses for gain.
        block->gain->setParamRange(boost);

        m_ui->gridLayout->addWidget(block->button, 0, i + 1);
        m_ui->gridLayout->addWidget(block->filter, 1, i + 1);
        m_ui->gridLayout->addWidget(block->fc, 2, i + 1);
        m_ui->gridLayout->addWidget(block->q, 3, i + 1);
        m_ui->gridLayout->addWidget(block->boost, 4, i + 1);
        m_ui->gridLayout->addWidget(block->gain, 5, i + 1);

        m_bands.append(block);

        connect(block->filter, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &FormEditorPEQ::onCurrentIndexChanged);
        connect(block->button, &QToolButton::toggled, this, &FormEditorPEQ::onBandButtonClicked);
        for (DoubleSpinEx* box : {block->fc, block->q, block->boost, block->gain})
            connect(box, &DoubleSpinEx::changed, this, &FormEditorPEQ::onPadValueChanged);

        // The graph band starts with no filter, zero values and disabled until setBandValues fills
        // it.
        m_ui->frame->addBand(i, FilterNone, 0.0, 0.0, 0.0, 0.0, bandColor(i), false);
    }

    m_ui->delayControl->setButtonText(tr("Delay"));
    m_ui->delayControl->setParamRange(delay);
    connect(m_ui->frame, &PEQView::bandFreqChanged, this, &FormEditorPEQ::onBandFreqChanged);
    connect(m_ui->frame, &PEQView::bandBoostChanged, this, &FormEditorPEQ::onBandBoostChanged);
    connect(m_ui->frame, &PEQView::bandGainChanged, this, &FormEditorPEQ::onBandGainChanged);
    connect(m_ui->gainControl, &VolWidget::valueChanged, this, &FormEditorPEQ::onGainChanged);
    // The delay control reports a double, and the editor passes it on as a float.
    connect(m_ui->delayControl, &ValueInput::valueChanged, this,
            [this](double value) { onDelayChanged(float(value)); });
}

BandParamsBlock* FormEditorPEQ::blockAt(int band)
{
    // Out-of-range indices are logged and give null, which both callers check.
    if (band < 0 || band >= m_bands.size()) {
        LOG_ERROR() << "Invalid band index:" << band;
        return nullptr;
    }
    return m_bands.at(band).get();
}

void FormEditorPEQ::setBandWidgetsEnabled(const BandParamsBlock& block, bool enabled)
{
    block.fc->setEnabled(enabled);
    block.q->setEnabled(enabled);
    block.boost->setEnabled(enabled);
    block.gain->setEnabled(enabled);
    block.filter->setEnabled(enabled);
}

void FormEditorPEQ::setBandValues(int band, FilterType type, float fc, float q, float boost,
                                  float gain, bool enabled)
{
    BandParamsBlock* block = blockAt(band);
    if (!block)
        return;
    // The ranges also turn a value that is not a number into the range's
    // lowest value, so the boxes and the graph never show one.
    block->fc->setValue(block->fcRange.clamp(fc));
    // A box whose value changes also emits valueChanged through onPadValueChanged, so updates from
    // the program reach listeners just as user edits do.
    block->q->setValue(block->qRange.clamp(q));
    block->boost->setValue(block->boostRange.clamp(boost));
    block->gain->setValue(block->boostRange.clamp(gain));

    // findData looks up the code stored as item data. A type with no entry keeps the previous
    // selection in the box, while the graph below still gets type. A change of entry emits
    // filterChanged.
    const int entry = block->filter->findData(int(type), Qt::UserRole);
    if (entry >= 0)
        block->filter->setCurrentIndex(entry);

    // A change of checked state also emits bandButtonClicked through onBandButtonClicked.
    block->button->setChecked(enabled);
    setBandWidgetsEnabled(*block, enabled);

    // The graph shows what the boxes hold.
    PEQView* view = m_ui->frame;
    view->setBandFilter(band, type);
    // The graph reads the boxes back, so it gets their clamped and rounded values: fc 30000
    // against a range ending at 20000 shows 20000 in both.
    view->setBandFreq(band, block->fc->value());
    view->setBandQ(band, block->q->value());
    view->setBandBoost(band, block->boost->value());
    view->setBandGain(band, block->gain->value());
    view->setBandEnabled(band, enabled);
}

void FormEditorPEQ::setBandArended(int band)
{
    BandParamsBlock* block = blockAt(band);
    if (!block)
        return;
    // QDoubleSpinBox clamps 0.0 to each box's minimum, and the graph is left as it was.
    // onActionPaste skips locked bands, but setBandValues does not check the flag.
    block->fc->setValue(0.0);
    block->q->setValue(0.0);
    block->boost->setValue(0.0);
    block->gain->setValue(0.0);
    block->button->setEnabled(false);
    setBandWidgetsEnabled(*block, false);
    block->locked = true;
}

void FormEditorPEQ::setGain(float dB)
{
    m_ui->gainControl->setGain(dB);
}

void FormEditorPEQ::setDelay(float ms)
{
    m_ui->delayControl->setValue(ms);
}

void FormEditorPEQ::setLevel(float level)
{
    m_ui->gainControl->setLevel(level);
}

void FormEditorPEQ::setMuteVisible(bool visible)
{
    m_ui->gainControl->setMuteVisible(visible);
    // One forwarding however often this is called.
    connect(m_ui->gainControl, &VolWidget::muteChanged, this, &FormEditorPEQ::muteChanged,
            Qt::UniqueConnection);
}

void FormEditorPEQ::removeCloseButton()
{
    // After the first call the layout pointer is null, so later calls do nothing.
    if (!m_ui->horizontalLayout)
        return;
    delete m_ui->pushButton;
    m_ui->pushButton = nullptr;
    // The row is detached from its parent layout before it is deleted.
    m_ui->verticalLayout_2->removeItem(m_ui->horizontalLayout);
    delete m_ui->horizontalLayout; // deletes the spacer with it
    m_ui->horizontalLayout = nullptr;
    m_ui->buttonSpacer = nullptr;
}

void FormEditorPEQ::reject()
{
    // Escape and the window's close button leave the editor open; only
    // "Close" closes it.
}

BandParamsBlock* FormEditorPEQ::blockOfSender()
{
    const QObject* source = sender();
    // Matches sender() against all six widgets of each block; a direct call, where sender() is
    // null, finds nothing.
    for (const auto& block : qAsConst(m_bands)) {
        if (source == block->button || source == block->filter || source == block->fc ||
            source == block->q || source == block->boost || source == block->gain)
            return block.get();
    }
    return nullptr;
}

void FormEditorPEQ::onBandButtonClicked(bool)
{
    BandParamsBlock* block = blockOfSender();
    if (!block)
        return;
    // The state is read from the button itself and sent out before the graph follows it.
    const bool checked = block->button->isChecked();
    setBandWidgetsEnabled(*block, checked);
    emit bandButtonClicked(block->index, checked);
    m_ui->frame->setBandEnabled(block->index, checked);
}

void FormEditorPEQ::onCurrentIndexChanged(int)
{
    BandParamsBlock* block = blockOfSender();
    if (!block)
        return;
    // Index -1, meaning no type has been chosen, becomes code 0.
    const int code = block->filter->currentIndex() < 0 ? 0 : block->filter->currentData().toInt();
    emit filterChanged(block->index, FilterType(code));
    m_ui->frame->setBandFilter(block->index, code);
}

void FormEditorPEQ::onPadValueChanged(double value)
{
    BandParamsBlock* block = blockOfSender();
    if (!block)
        return;
    PEQView* view = m_ui->frame;
    const QObject* source = sender();
    // The box identifies the parameter: fc 1, q 2, boost 3, gain 4, the same codes dragToBox uses.
    if (source == block->fc) {
        emit valueChanged(block->index, 1, float(value));
        view->setBandFreq(block->index, value);
    } else if (source == block->q) {
        emit valueChanged(block->index, 2, float(value));
        view->setBandQ(block->index, value);
    } else if (source == block->boost) {
        emit valueChanged(block->index, 3, float(value));
        view->setBandBoost(block->index, value);
    } else if (source == block->gain) {
        emit valueChanged(block->index, 4, float(value));
        view->setBandGain(block->index, value);
    }
}

// A drag step on the graph: the box takes the value (reporting it when it
// changes), then the value itself goes out, kept inside the range.
void FormEditorPEQ::dragToBox(int bandIndex, int paramIndex, double value)
{
    // Out-of-range band indices from the graph are dropped without logging.
    if (bandIndex < 0 || bandIndex >= m_bands.size())
        return;
    BandParamsBlock* block = m_bands.at(bandIndex).get();
    // Code 1 picks fc and its range; 3 and any other code use the boost range. A boost drag to 18
    // dB against a range of -15..15 is sent and shown as 15.
    DoubleSpinEx* box = paramIndex == 1 ? block->fc : paramIndex == 3 ? block->boost : block->gain;
    const ParamRange& range = paramIndex == 1 ? block->fcRange : block->boostRange;
    const float dragged = range.clamp(float(value));
    box->setValue(dragged);
    emit valueChanged(block->index, paramIndex, dragged);
    PEQView* view = m_ui->frame;
    if (paramIndex == 1)
        view->setBandFreq(block->index, dragged);
    else if (paramIndex == 3)
        view->setBandBoost(block->index, dragged);
    else
        view->setBandGain(block->index, dragged);
}

void FormEditorPEQ::onBandFreqChanged(int bandIndex, double freq)
{
    dragToBox(bandIndex, 1, freq);
}

void FormEditorPEQ::onBandBoostChanged(int bandIndex, double boost)
{
    dragToBox(bandIndex, 3, boost);
}

void FormEditorPEQ::onBandGainChanged(int bandIndex, double gain)
{
    dragToBox(bandIndex, 4, gain);
}

void FormEditorPEQ::onGainChanged(float value)
{
    emit gainChanged(value);
}

void FormEditorPEQ::onDelayChanged(float value)
{
    emit delayChanged(value);
}

void FormEditorPEQ::onActionCopy()
{
    QVector<PeqBandValues> bands;
    for (const auto& block : qAsConst(m_bands)) {
        PeqBandValues values;
        values.band = block->index;
        // Every band is copied, locked ones included, and an unset filter type is written as 0.
        values.enabled = block->button->isChecked();
        values.type = FilterType(block->filter->currentIndex() < 0
                                     ? 0
                                     : block->filter->currentData().toInt());
        values.fc = float(block->fc->value());
        values.q = float(block->q->value());
        values.boost = float(block->boost->value());
        values.gain = float(block->gain->value());
        bands.append(values);
    }
    // The clipboard takes ownership of the mime data.
    auto* mime = new QMimeData;
    mime->setData(PeqBandsClipboard::mimeType, PeqBandsClipboard::encode(bands));
    QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

void FormEditorPEQ::onActionPaste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasFormat(PeqBandsClipboard::mimeType))
        return;
    QVector<PeqBandValues> bands;
    // The payload is checked against this editor's own ranges; a failed decode refuses the whole
    // paste and applies no band.
    if (!PeqBandsClipboard::decode(mime->data(PeqBandsClipboard::mimeType), m_fcRange, m_qRange,
                                   m_boostRange, &bands)) {
        LOG_WARNING() << "Clipboard PEQ bands refused: malformed or out of range";
        return;
    }
    for (const PeqBandValues& band : qAsConst(bands)) {
        // Indices at or beyond the band count are not checked here; setBandValues hands them to
        // blockAt, which logs and drops them.
        if (band.band < m_bands.size() && m_bands.at(band.band)->locked) {
            LOG_WARNING() << "Pasted band skipped, it is locked:" << band.band;
            continue;
        }
        setBandValues(band.band, band.type, band.fc, band.q, band.boost, band.gain, band.enabled);
    }
}

/*
 * Builds a routing matrix on the form's grid. Column 0 holds the row captions, and the owner
 * places checkable buttons, each remembered with its row and column. A click is reported as row,
 * column and state; the owner then gets the column's new mask from selectSource, which also
 * redraws the column. setColumnMask reads each button's state from bit row of the mask.
 */
#include "common/forms/formrouting.h"

#include "common/logging/logger.h"
#include "ui_formrouting.h"

#include <QLabel>
#include <QToolButton>

FormRouting::FormRouting(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FormRouting>())
{
    m_ui->setupUi(this);
    // One caption font, derived from the dialog's font, is shared by the row labels and the
    // buttons.
    m_captionFont = font();
    m_captionFont.setWeight(75);
    m_captionFont.setPointSize(12);
}

FormRouting::~FormRouting() = default;

void FormRouting::addRowLabel(int row, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setFont(m_captionFont);
    m_ui->gridLayout->addWidget(label, row, 0);
}

// The count is compared with maxRows / rowsPerInput before multiplying, so a large count cannot
// overflow. Example: 5 inputs give 20 rows; 9 inputs exceed 8 and give 32 rows, which hold the
// first 8 inputs.
int FormRouting::sourceRows(int inputsCount)
{
    if (inputsCount <= 0)
        return 0;
    return inputsCount > maxRows / rowsPerInput ? maxRows : inputsCount * rowsPerInput;
}

int FormRouting::addSourceRows(int inputsCount)
{
    const int rows = sourceRows(inputsCount);
    // The product is taken in qint64 for the same reason.
    if (rows < inputsCount * qint64(rowsPerInput))
        LOG_ERROR() << "Routing shows the first" << rows / rowsPerInput << "of" << inputsCount
                    << "inputs: a routing mask holds" << maxRows << "rows";
    const QString labels[rowsPerInput] = {tr("INPUT %1"), tr("XOVER%1 LOW"), tr("XOVER%1 MID"), tr("XOVER%1 HI")};
    // Example: row 5 takes labels[1] with 5 / 4 + 1 = 2, giving XOVER2 LOW.
    for (int row = 0; row < rows; ++row)
        addRowLabel(row, labels[row % rowsPerInput].arg(row / rowsPerInput + 1));
    return rows;
}

uint32_t FormRouting::selectSource(int row, int col, bool checked)
{
    // Row 3 gives 0x8; unchecking, or a row outside 0 to 31, gives 0 and clears the whole column.
    const uint32_t mask = checked && row >= 0 && row < maxRows ? (1u << row) : 0u;
    setColumnMask(col, mask);
    return mask;
}

void FormRouting::addButton(int row, int col, const QString& text)
{
    if (row < 0 || row >= maxRows || col < 0) {
        LOG_ERROR() << "Invalid routing button position:" << row << col;
        return;
    }
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setFont(m_captionFont);
    button->setCheckable(true);
    button->setMinimumSize(QSize(40, 40));
    button->setStyleSheet(QStringLiteral(
        "QToolButton:checked {background-color: rgb(230, 230, 230);color: rgb(100, 100, 100);}"));
    m_ui->gridLayout->addWidget(button, row, col);
    m_buttons.insert(button, qMakePair(row, col));
    connect(button, &QToolButton::clicked, this, &FormRouting::onButtonClicked);
}

void FormRouting::setColumnMask(int col, uint32_t mask)
{
    if (col < 0 || col >= m_ui->gridLayout->columnCount())
        return;
    // Scans every grid row of the column; caption labels fail the cast and are skipped. Signals
    // are blocked while each state is set, so this emits nothing.
    for (int row = 0; row < m_ui->gridLayout->rowCount(); ++row) {
        QLayoutItem* item = m_ui->gridLayout->itemAtPosition(row, col);
        auto* button = item ? qobject_cast<QToolButton*>(item->widget()) : nullptr;
        if (!button)
            continue;
        // Rows past the mask's width have no bit: they read as clear.
        const bool checked = row < maxRows && ((mask >> row) & 1u) != 0;
        const bool blocked = button->blockSignals(true);
        button->setChecked(checked);
        button->blockSignals(blocked);
    }
}

void FormRouting::onButtonClicked(bool checked)
{
    auto* button = qobject_cast<QToolButton*>(sender());
    // Only buttons made by addButton are in m_buttons; any other sender is logged and dropped.
    const auto it = button ? m_buttons.constFind(button) : m_buttons.constEnd();
    if (it == m_buttons.constEnd()) {
        LOG_ERROR() << "Invalid sender in FormRouting::onButtonClicked";
        return;
    }
    emit buttonClicked(it.value().first, it.value().second, checked);
}

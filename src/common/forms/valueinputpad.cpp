/*
 * A popup keypad builds up a magnitude in m_value from digit presses and keeps the sign as a "-"
 * prefix on its display box. setupFrom copies the range, step, value and sign from the target box
 * and should be called before any typing. When the dialog is accepted, onAccepted emits m_value
 * with that sign. The display box clamps what it shows to its range, but m_value keeps the typed
 * number, and that number is what gets emitted.
 */
#include "common/forms/valueinputpad.h"

#include "ui_valueinputpad.h"

#include <cmath>

ValueInputPad::ValueInputPad(QWidget* parent)
    : QDialog(parent, Qt::Popup)
    , m_ui(std::make_unique<Ui::ValueInputPad>())
{
    m_ui->setupUi(this);
    QPushButton* const digits[] = {m_ui->pushButton_0, m_ui->pushButton_1, m_ui->pushButton_2,
                                   m_ui->pushButton_3, m_ui->pushButton_4, m_ui->pushButton_5,
                                   m_ui->pushButton_6, m_ui->pushButton_7, m_ui->pushButton_8,
                                   m_ui->pushButton_9};
    for (QPushButton* key : digits)
        connect(key, &QPushButton::clicked, this, &ValueInputPad::onDigitButtonClicked);
    for (QPushButton* key : {m_ui->pushButton_Minus, m_ui->pushButton_Dot, m_ui->pushButton_Del})
        connect(key, &QPushButton::clicked, this, &ValueInputPad::onServiceButtonClicked);
    connect(this, &QDialog::accepted, this, &ValueInputPad::onAccepted);
}

ValueInputPad::~ValueInputPad() = default;

void ValueInputPad::setupFrom(QDoubleSpinBox* source)
{
    m_source = source;
    if (!source)
        return;
    // The display holds only the magnitude, so its range runs from 0 to the larger limit: a source
    // range of -96 to 12 gives 0 to 96.
    const double limit = std::max(std::abs(source->maximum()), std::abs(source->minimum()));
    m_ui->doubleSpinBox->setRange(0.0, limit);
    m_ui->doubleSpinBox->setSingleStep(source->singleStep());
    setSignedValue(source->value());
    // The sign key is enabled only when the target accepts negative values.
    m_ui->pushButton_Minus->setEnabled(source->minimum() < 0.0);
    m_ui->doubleSpinBox->selectAll();
}

void ValueInputPad::setUnits(const QString& units)
{
    m_ui->labelUnits->setText(units);
}

bool ValueInputPad::isNegative() const
{
    return m_ui->doubleSpinBox->prefix() == QLatin1String("-");
}

double ValueInputPad::signedValue() const
{
    const double v = m_ui->doubleSpinBox->value();
    return isNegative() ? -v : v;
}

void ValueInputPad::setSignedValue(double v)
{
    // The sign goes into the prefix and the magnitude into m_value, which the first digit press
    // then replaces.
    m_value = std::abs(v);
    m_ui->doubleSpinBox->setPrefix(v < 0.0 ? QStringLiteral("-") : QString());
    m_ui->doubleSpinBox->setValue(m_value);
}

void ValueInputPad::onDigitButtonClicked()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key)
        return;
    bool ok = false;
    // The digit is read from the key's own caption.
    const int digit = key->text().toInt(&ok);
    if (!ok || digit < 0 || digit > 9)
        return;
    // The first digit replaces the value copied from the source instead of extending it: with 6
    // shown, pressing 3 gives 3, not 63.
    if (m_clearOnDigit) {
        m_clearOnDigit = false;
        m_value = 0.0;
    }
    if (!m_decimalMode) {
        // Past the largest double the entry stops growing.
        const double next = m_value * 10.0 + digit;
        if (std::isfinite(next))
            m_value = next;
    } else if (m_decimals < 2) {
        ++m_decimals;
        m_value += digit / std::pow(10.0, m_decimals);
    }
    m_ui->doubleSpinBox->setValue(m_value);
}

void ValueInputPad::onServiceButtonClicked()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key)
        return;
    const QString text = key->text();
    if (text == QLatin1String(",") || text == QLatin1String(".")) {
        m_decimalMode = true;
    } else if (text == QLatin1String("-")) {
        // Pressing the sign key switches the prefix on or off; m_value is left unchanged.
        m_ui->doubleSpinBox->setPrefix(isNegative() ? QString() : QStringLiteral("-"));
    } else if (text == QLatin1String("Del")) {
        // Del resets the value, the decimal state and the sign, but not m_clearOnDigit, so the
        // next digit is appended to 0.
        m_decimalMode = false;
        m_decimals = 0;
        m_value = 0.0;
        m_ui->doubleSpinBox->setPrefix(QString());
        m_ui->doubleSpinBox->setValue(0.0);
    }
}

void ValueInputPad::onAccepted()
{
    emit valueChanged(isNegative() ? -m_value : m_value);
}

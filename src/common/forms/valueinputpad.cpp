#include "common/forms/valueinputpad.h"

#include "ui_valueinputpad.h"

#include <cmath>

ValueInputPad::ValueInputPad(QWidget* parent)
    : QDialog(parent, Qt::Popup)
    , ui(std::make_unique<Ui::ValueInputPad>())
{
    ui->setupUi(this);
    QPushButton* const digits[] = {ui->pushButton_0, ui->pushButton_1, ui->pushButton_2, ui->pushButton_3,
                                   ui->pushButton_4, ui->pushButton_5, ui->pushButton_6, ui->pushButton_7,
                                   ui->pushButton_8, ui->pushButton_9};
    for (QPushButton* key : digits)
        connect(key, &QPushButton::clicked, this, &ValueInputPad::onDigitButtonClicked);
    for (QPushButton* key : {ui->pushButton_Minus, ui->pushButton_Dot, ui->pushButton_Del})
        connect(key, &QPushButton::clicked, this, &ValueInputPad::onServiceButtonClicked);
    connect(this, &QDialog::accepted, this, &ValueInputPad::onAccepted);
}

ValueInputPad::~ValueInputPad() = default;

void ValueInputPad::setupFrom(QDoubleSpinBox* source)
{
    m_source = source;
    if (!source)
        return;
    const double limit = std::max(std::abs(source->maximum()), std::abs(source->minimum()));
    ui->doubleSpinBox->setRange(0.0, limit);
    ui->doubleSpinBox->setSingleStep(source->singleStep());
    setSignedValue(source->value());
    ui->pushButton_Minus->setEnabled(source->minimum() < 0.0);
    ui->doubleSpinBox->selectAll();
}

void ValueInputPad::setUnits(const QString& units)
{
    ui->labelUnits->setText(units);
}

bool ValueInputPad::isNegative() const
{
    return ui->doubleSpinBox->prefix() == QLatin1String("-");
}

double ValueInputPad::signedValue() const
{
    const double v = ui->doubleSpinBox->value();
    return isNegative() ? -v : v;
}

void ValueInputPad::setSignedValue(double v)
{
    m_value = std::abs(v);
    ui->doubleSpinBox->setPrefix(v < 0.0 ? QStringLiteral("-") : QString());
    ui->doubleSpinBox->setValue(m_value);
}

void ValueInputPad::onDigitButtonClicked()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key)
        return;
    bool ok = false;
    const int digit = key->text().toInt(&ok);
    if (!ok || digit < 0 || digit > 9)
        return;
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
    ui->doubleSpinBox->setValue(m_value);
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
        ui->doubleSpinBox->setPrefix(isNegative() ? QString() : QStringLiteral("-"));
    } else if (text == QLatin1String("Del")) {
        m_decimalMode = false;
        m_decimals = 0;
        m_value = 0.0;
        ui->doubleSpinBox->setPrefix(QString());
        ui->doubleSpinBox->setValue(0.0);
    }
}

void ValueInputPad::onAccepted()
{
    emit valueChanged(isNegative() ? -m_value : m_value);
}

#pragma once

#include <QDialog>

#include <memory>

class QDoubleSpinBox;

namespace Ui
{
class ValueInputPad;
}

// The pop-up numeric keypad: digits, a decimal point (two decimals at
// most), a sign key and "Del"; "Enter" accepts and emits the typed value.
class ValueInputPad : public QDialog
{
    Q_OBJECT

public:
    explicit ValueInputPad(QWidget* parent = nullptr);
    ~ValueInputPad() override;

    // Takes range, step, value and sign from the box that is to receive the
    // entry.
    void setupFrom(QDoubleSpinBox* source);
    void setUnits(const QString& units);
    // The display's value with the sign of the prefix.
    double signedValue() const;
    void setSignedValue(double v);

signals:
    void valueChanged(double value);

public slots:
    void onDigitButtonClicked();
    void onServiceButtonClicked();
    void onAccepted();

private:
    bool isNegative() const;

    std::unique_ptr<Ui::ValueInputPad> m_ui;
    double m_value = 0.0;
    bool m_decimalMode = false;
    int m_decimals = 0;
    bool m_clearOnDigit = true;
    QDoubleSpinBox* m_source = nullptr;
};

#pragma once

#include <QDialog>
#include <QFont>
#include <QMap>
#include <QPair>

#include <cstdint>
#include <memory>

class QToolButton;

namespace Ui
{
class FormRouting;
}

// The output routing matrix: one row per source, one column per output, a
// checkable button where a source may feed an output. The owner adds the
// captions and buttons, sets each column from its routing mask (bit r for
// row r) and turns every click into a new mask.
class FormRouting : public QDialog
{
    Q_OBJECT

public:
    // A column mask is 32 bits wide, so rows run from 0 to 31.
    static constexpr int maxRows = 32;

    explicit FormRouting(QWidget* parent = nullptr);
    ~FormRouting() override;

    void addRowLabel(int row, const QString& text);
    // Refused (with an error line) for a row outside 0 to 31 or a column
    // below 0: such a button could not be carried in a mask.
    void addButton(int row, int col, const QString& text);
    // Checks the buttons of the column whose row bit is set and unchecks the
    // others; emits nothing.
    void setColumnMask(int col, uint32_t mask);

signals:
    void buttonClicked(int row, int col, bool checked);

private slots:
    void onButtonClicked(bool checked);

private:
    std::unique_ptr<Ui::FormRouting> m_ui;
    QFont m_captionFont;
    QMap<QToolButton*, QPair<int, int>> m_buttons;
};

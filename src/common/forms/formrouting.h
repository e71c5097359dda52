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
    // Source rows of one input: the input itself, then its crossover's low,
    // mid and high bands.
    static constexpr int rowsPerInput = 4;

    // The source rows of that many inputs that a mask can carry.
    static int sourceRows(int inputsCount);

    explicit FormRouting(QWidget* parent = nullptr);
    ~FormRouting() override;

    void addRowLabel(int row, const QString& text);
    // Labels the source rows of the inputs: row 4i "INPUT i+1", then
    // "XOVERi+1 LOW", "MID" and "HI". Inputs past the rows a mask can carry
    // get no row (logged). Returns the number of rows.
    int addSourceRows(int inputsCount);
    // Refused (with an error line) for a row outside 0 to 31 or a column
    // below 0: such a button could not be carried in a mask.
    void addButton(int row, int col, const QString& text);
    // Checks the buttons of the column whose row bit is set and unchecks the
    // others; emits nothing.
    void setColumnMask(int col, uint32_t mask);
    // A click's new mask for its column, shown at once: the clicked row
    // alone, or none. The row must be one of the source rows.
    uint32_t selectSource(int row, int col, bool checked);

signals:
    void buttonClicked(int row, int col, bool checked);

private slots:
    void onButtonClicked(bool checked);

private:
    std::unique_ptr<Ui::FormRouting> m_ui;
    QFont m_captionFont;
    QMap<QToolButton*, QPair<int, int>> m_buttons;
};

// The routing matrix: masks set the buttons of a column without signals,
// clicks come out as (row, column, checked).
#include "common/forms/formrouting.h"
#include "tests/common/forms/formsnapshot.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlook.h"
#include "tests/support/testprinters.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
// The owners' layout: four source rows per input, one column per output.
void buildMatrix(FormRouting* form, int inputs, int outputs)
{
    // Each input takes four rows: input i holds rows 4i to 4i+3, so with two inputs "XOVER2 LOW"
    // is row 5.
    for (int i = 0; i < inputs; ++i) {
        form->addRowLabel(4 * i, QStringLiteral("INPUT %1").arg(i + 1));
        form->addRowLabel(4 * i + 1, QStringLiteral("XOVER%1 LOW").arg(i + 1));
        form->addRowLabel(4 * i + 2, QStringLiteral("XOVER%1 MID").arg(i + 1));
        form->addRowLabel(4 * i + 3, QStringLiteral("XOVER%1 HI").arg(i + 1));
    }
    // Button columns count from 1, one per output, and each button is labelled with its column
    // number; every source row gets a button in every column.
    for (int c = 1; c <= outputs; ++c)
        for (int r = 0; r < 4 * inputs; ++r)
            form->addButton(r, c, QString::number(c));
}

QToolButton* buttonAt(FormRouting* form, int row, int col)
{
    // The cell is looked up through the grid named "gridLayout". A missing grid, an empty cell or
    // a non-tool-button all give null, which lets tests check for absent cells.
    auto* grid = form->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QLayoutItem* item = grid ? grid->itemAtPosition(row, col) : nullptr;
    return item ? qobject_cast<QToolButton*>(item->widget()) : nullptr;
}

QVector<bool> column(FormRouting* form, int col, int rows)
{
    QVector<bool> checked;
    // buttonAt is dereferenced unchecked, so every row from 0 to rows-1 must hold a button in this
    // column.
    for (int r = 0; r < rows; ++r)
        checked.append(buttonAt(form, r, col)->isChecked());
    return checked;
}
} // namespace

TEST(FormRouting, WidgetsAndTexts)
{
    FormRouting form;
    EXPECT_EQ(form.objectName(), QStringLiteral("FormRouting"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Routing Output"));
    EXPECT_EQ(form.size(), QSize(351, 494));
    auto* close = form.findChild<QPushButton*>(QStringLiteral("pushButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));

    // One input and one output give rows 0 to 3 in column 1.
    buildMatrix(&form, 1, 1);
    QToolButton* b = buttonAt(&form, 2, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isCheckable());
    EXPECT_EQ(b->minimumSize(), QSize(40, 40));
    // 75 is Qt 5's QFont::Bold weight.
    EXPECT_EQ(b->font().weight(), 75);
    EXPECT_EQ(b->font().pointSize(), 12);
    EXPECT_TRUE(b->styleSheet().contains(QStringLiteral("rgb(230, 230, 230)")));

    form.show();
    // Close accepts the dialog, which also hides it.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST(FormRouting, ColumnMasks)
{
    FormRouting form;
    // Two inputs and three outputs give 8 rows and columns 1 to 3.
    buildMatrix(&form, 2, 3);
    QSignalSpy spy(&form, &FormRouting::buttonClicked);
    struct Case
    {
        uint32_t mask;
        QVector<bool> expected;
    };
    // Bit r of the mask checks row r: 0x20 is bit 5, row 5; 0x81 is bits 0 and 7, rows 0 and 7;
    // 0xFFFFFF00 sets only bits 8 and up, which have no rows here.
    const Case cases[] = {
        {0x20, {false, false, false, false, false, true, false, false}}, // XOVER2 LOW
        {0x01, {true, false, false, false, false, false, false, false}},
        {0x81, {true, false, false, false, false, false, false, true}},
        {0xFFFFFF00u, {false, false, false, false, false, false, false, false}}, // rows it lacks
        {0, {false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Each mask replaces the column's whole state, so 0x01 after 0x20 also unchecks row 5.
        form.setColumnMask(2, c.mask);
        EXPECT_EQ(column(&form, 2, 8), c.expected) << c.mask;
        // Setting column 2 must leave the neighbouring column 1 untouched.
        EXPECT_EQ(column(&form, 1, 8), QVector<bool>(8, false)) << c.mask;
    }
    form.setColumnMask(7, 0xFF);  // a column without buttons
    form.setColumnMask(-1, 0xFF); // and one that cannot exist
    // A column with no buttons and a negative column are ignored, and no mask call emits
    // buttonClicked.
    EXPECT_EQ(spy.count(), 0);
}

TEST(FormRouting, ClicksAreRelayedWithTheirPosition)
{
    FormRouting form;
    buildMatrix(&form, 1, 2);
    form.show();
    QSignalSpy spy(&form, &FormRouting::buttonClicked);
    // Each click toggles the checkable button, so clicking the same cell twice reports true and
    // then false.
    QTest::mouseClick(buttonAt(&form, 3, 1), Qt::LeftButton);
    QTest::mouseClick(buttonAt(&form, 3, 1), Qt::LeftButton);
    QTest::mouseClick(buttonAt(&form, 0, 2), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0), (QList<QVariant>{3, 1, true}));
    EXPECT_EQ(spy.at(1), (QList<QVariant>{3, 1, false}));
    EXPECT_EQ(spy.at(2), (QList<QVariant>{0, 2, true}));
}

TEST(FormRouting, ForeignSenderAndRowsPastTheMaskAreRefused)
{
    FormRouting form;
    LogCapture log;
    QSignalSpy spy(&form, &FormRouting::buttonClicked);
    // Invoked by name without a sending button, the slot cannot locate a cell; it logs and emits
    // nothing.
    QMetaObject::invokeMethod(&form, "onButtonClicked", Q_ARG(bool, true));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Invalid sender in FormRouting::onButtonClicked")));

    // A 33rd source row has no bit in a 32-bit mask.
    form.addButton(32, 1, QStringLiteral("1"));
    // Only rows 0 to 31 have a mask bit, so row 32 and row -1 get no button, while row 31 does.
    form.addButton(-1, 1, QStringLiteral("1"));
    form.addButton(31, 1, QStringLiteral("1"));
    EXPECT_EQ(buttonAt(&form, 32, 1), nullptr);
    ASSERT_NE(buttonAt(&form, 31, 1), nullptr);
    // 0x80000000 is bit 31, the last row a 32-bit mask can reach.
    form.setColumnMask(1, 0x80000000u);
    EXPECT_TRUE(buttonAt(&form, 31, 1)->isChecked());
}

TEST(FormRouting, Snapshot)
{
    const ProgramLook look;
    FormRouting form;
    buildMatrix(&form, 2, 6);
    // Each column gets a single bit: columns 1 to 6 route rows 0, 1, 2, 4, 5 and 7.
    const uint32_t masks[] = {0x01, 0x02, 0x04, 0x10, 0x20, 0x80};
    for (int c = 1; c <= 6; ++c)
        form.setColumnMask(c, masks[c - 1]);
    const QImage image = saveFormSnapshot(&form, QStringLiteral("formrouting"));
    EXPECT_EQ(image.size(), form.size());
    // A routed cell is drawn pressed, unlike its unrouted neighbours.
    const QPoint inside(4, 4);
    // Cell (0,1) is routed, (1,1) and (0,2) are not, and (1,2) is routed through 0x02, so it must
    // match.
    const QColor routed = colorAt(image, &form, buttonAt(&form, 0, 1), inside);
    EXPECT_NE(routed, colorAt(image, &form, buttonAt(&form, 1, 1), inside));
    EXPECT_NE(routed, colorAt(image, &form, buttonAt(&form, 0, 2), inside));
    EXPECT_EQ(routed, colorAt(image, &form, buttonAt(&form, 1, 2), inside));
    EXPECT_GT(routed.value(), 180) << "the light face its style sheet gives it";
}

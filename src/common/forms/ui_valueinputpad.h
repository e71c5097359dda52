/*
 * Builds an on-screen numeric keypad dialog. A top row holds the Del and minus keys, a read-only
 * spin box showing the value and a units label. Below it, a 4x3 grid of keys runs 7-8-9, 4-5-6,
 * 1-2-3, 0-dot-Enter. All keys get one bold 12-point font and a 40-pixel minimum height from
 * makeKey. addGridKey also places each key in gridLayout, so gridLayout must exist before that
 * call. retranslateUi sets the key captions and keyboard shortcuts, and Enter accepts the dialog.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ui
{
// Child widgets of the numeric keypad.
class ValueInputPad
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButton_Del = nullptr;
    QPushButton* pushButton_Minus = nullptr;
    QDoubleSpinBox* doubleSpinBox = nullptr;
    QLabel* labelUnits = nullptr;
    QGridLayout* gridLayout = nullptr;
    QPushButton* pushButton_7 = nullptr;
    QPushButton* pushButton_8 = nullptr;
    QPushButton* pushButton_9 = nullptr;
    QPushButton* pushButton_4 = nullptr;
    QPushButton* pushButton_5 = nullptr;
    QPushButton* pushButton_6 = nullptr;
    QPushButton* pushButton_1 = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QPushButton* pushButton_3 = nullptr;
    QPushButton* pushButton_0 = nullptr;
    QPushButton* pushButton_Dot = nullptr;
    QPushButton* pushButton_Enter = nullptr;

    void setupUi(QDialog* pad)
    {
        if (pad->objectName().isEmpty())
            pad->setObjectName(QString::fromUtf8("ValueInputPad"));
        QFont font;
        font.setPointSize(12);
        font.setBold(true);
        // In Qt 5, weight 75 is QFont::Bold, which matches setBold(true). The font is passed to
        // each widget rather than set on the dialog.
        font.setWeight(75);

        verticalLayout = new QVBoxLayout(pad);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));

        pushButton_Del = makeKey(pad, "pushButton_Del", font);
        pushButton_Del->setMinimumSize(QSize(40, 40));
        // 16777215 is Qt's widget size limit, so the height is unbounded while the width is capped
        // at 77.
        pushButton_Del->setMaximumSize(QSize(77, 16777215));
        horizontalLayout->addWidget(pushButton_Del);

        pushButton_Minus = makeKey(pad, "pushButton_Minus", font);
        pushButton_Minus->setMinimumSize(QSize(40, 40));
        pushButton_Minus->setCheckable(false);
        horizontalLayout->addWidget(pushButton_Minus);

        doubleSpinBox = new QDoubleSpinBox(pad);
        doubleSpinBox->setObjectName(QString::fromUtf8("doubleSpinBox"));
        doubleSpinBox->setMinimumSize(QSize(0, 40));
        doubleSpinBox->setFont(font);
        doubleSpinBox->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        // Read-only and without arrow buttons, so the shown value changes only when code sets it,
        // not by typing or spinning.
        doubleSpinBox->setReadOnly(true);
        doubleSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
        doubleSpinBox->setSingleStep(0.01);
        horizontalLayout->addWidget(doubleSpinBox);

        labelUnits = new QLabel(pad);
        labelUnits->setObjectName(QString::fromUtf8("labelUnits"));
        labelUnits->setFont(font);
        horizontalLayout->addWidget(labelUnits);

        verticalLayout->addLayout(horizontalLayout);

        // Must be created before the first addGridKey call, which adds keys to this member.
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        pushButton_7 = addGridKey(pad, "pushButton_7", font, 0, 0);
        pushButton_8 = addGridKey(pad, "pushButton_8", font, 0, 1);
        pushButton_9 = addGridKey(pad, "pushButton_9", font, 0, 2);
        pushButton_4 = addGridKey(pad, "pushButton_4", font, 1, 0);
        pushButton_5 = addGridKey(pad, "pushButton_5", font, 1, 1);
        pushButton_6 = addGridKey(pad, "pushButton_6", font, 1, 2);
        pushButton_1 = addGridKey(pad, "pushButton_1", font, 2, 0);
        pushButton_2 = addGridKey(pad, "pushButton_2", font, 2, 1);
        pushButton_3 = addGridKey(pad, "pushButton_3", font, 2, 2);
        pushButton_0 = addGridKey(pad, "pushButton_0", font, 3, 0);
        pushButton_Dot = addGridKey(pad, "pushButton_Dot", font, 3, 1);
        pushButton_Enter = addGridKey(pad, "pushButton_Enter", font, 3, 2);
        // makeKey turns autoDefault off for every key, so Enter is the only default button.
        // Pressing Return clicks it, and that accepts the dialog.
        pushButton_Enter->setDefault(true);
        verticalLayout->addLayout(gridLayout);

        retranslateUi(pad);
        QObject::connect(pushButton_Enter, &QPushButton::clicked, pad, &QDialog::accept);
        QMetaObject::connectSlotsByName(pad);
    }

    void retranslateUi(QDialog* pad)
    {
        pad->setWindowTitle(QCoreApplication::translate("ValueInputPad", "Value Input Pad", nullptr));
        pushButton_Del->setText(QCoreApplication::translate("ValueInputPad", "Del", nullptr));
        pushButton_Del->setShortcut(QKeySequence(QCoreApplication::translate("ValueInputPad", "Del", nullptr)));
        pushButton_Minus->setText(QCoreApplication::translate("ValueInputPad", "-", nullptr));
        pushButton_Minus->setShortcut(QKeySequence(QCoreApplication::translate("ValueInputPad", "-", nullptr)));
        labelUnits->setText(QCoreApplication::translate("ValueInputPad", "dB", nullptr));
        // Indexed by digit, so digits[d] is the key for d; for example, d = 7 gives pushButton_7
        // the text and shortcut "7".
        QPushButton* const digits[] = {pushButton_0, pushButton_1, pushButton_2, pushButton_3, pushButton_4,
                                       pushButton_5, pushButton_6, pushButton_7, pushButton_8, pushButton_9};
        // Digit captions and shortcuts are built with QString::number, so they are not passed
        // through translate.
        for (int d = 0; d < 10; ++d) {
            digits[d]->setText(QString::number(d));
            digits[d]->setShortcut(QKeySequence(QString::number(d)));
        }
        pushButton_Dot->setText(QCoreApplication::translate("ValueInputPad", ".", nullptr));
        pushButton_Dot->setShortcut(QKeySequence(QCoreApplication::translate("ValueInputPad", ".", nullptr)));
        pushButton_Enter->setText(QCoreApplication::translate("ValueInputPad", "Enter", nullptr));
    }

private:
    static QPushButton* makeKey(QDialog* pad, const char* name, const QFont& font)
    {
        auto* key = new QPushButton(pad);
        key->setObjectName(QString::fromUtf8(name));
        key->setMinimumSize(QSize(0, 40));
        key->setFont(font);
        key->setAutoDefault(false);
        return key;
    }

    // Not static, unlike makeKey, because it adds the key to the gridLayout member at the given
    // row and column.
    QPushButton* addGridKey(QDialog* pad, const char* name, const QFont& font, int row, int column)
    {
        QPushButton* key = makeKey(pad, name, font);
        gridLayout->addWidget(key, row, column);
        return key;
    }
};
} // namespace Ui

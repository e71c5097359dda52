/*
 * Builds the limiter parameter dialog: two group boxes side by side and a Close button at the
 * bottom right. The RMS Limiter group has Threshold, Attack and Decay rows; the Peak Limiter group
 * has Threshold, Hold and Decay rows plus a SoftKnee caption. Each row pairs a label with a
 * DoubleSpinEx in a form layout. The private row helper makes one label and one spin box, puts
 * them in the same form-layout row and hands back both, the spin box through an out-parameter.
 * retranslateUi supplies all captions and needs setupUi to have run first.
 */
#pragma once

#include "common/forms/doublespinex.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Ui
{
// Child widgets of the limiter parameter dialog.
class FormLimiterParams
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    // Holds the two limiter groups side by side; the RMS group is on the left because it is added
    // first.
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QGroupBox* groupBox = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label = nullptr;
    ::DoubleSpinEx* spinRmsThreshold = nullptr;
    QLabel* label_2 = nullptr;
    ::DoubleSpinEx* spinRmsAttack = nullptr;
    QLabel* label_3 = nullptr;
    ::DoubleSpinEx* spinRmsDecay = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QFormLayout* formLayout_2 = nullptr;
    QLabel* label_4 = nullptr;
    ::DoubleSpinEx* spinPeakThreshold = nullptr;
    QLabel* label_5 = nullptr;
    ::DoubleSpinEx* spinPeakHold = nullptr;
    QLabel* label_6 = nullptr;
    ::DoubleSpinEx* spinPeakDecay = nullptr;
    // SoftKnee caption, placed in row 3 of the peak form layout with no field widget beside it.
    QLabel* label_7 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* pushButton = nullptr;

    void setupUi(QDialog* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QString::fromUtf8("FormLimiterParams"));
        form->resize(581, 258);
        // 12-point font set on the dialog and inherited by every child that does not set its own.
        QFont font;
        font.setPointSize(12);
        form->setFont(font);

        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));

        groupBox = new QGroupBox(form);
        groupBox->setObjectName(QString::fromUtf8("groupBox"));
        formLayout = new QFormLayout(groupBox);
        formLayout->setObjectName(QString::fromUtf8("formLayout"));
        // Row indexes 0, 1 and 2 give the top-down order Threshold, Attack, Decay. Each call fills
        // two fields: the returned label and the spin box written through the pointer.
        label = row(groupBox, formLayout, 0, "label", "spinRmsThreshold", &spinRmsThreshold);
        label_2 = row(groupBox, formLayout, 1, "label_2", "spinRmsAttack", &spinRmsAttack);
        label_3 = row(groupBox, formLayout, 2, "label_3", "spinRmsDecay", &spinRmsDecay);
        horizontalLayout_2->addWidget(groupBox);

        groupBox_2 = new QGroupBox(form);
        groupBox_2->setObjectName(QString::fromUtf8("groupBox_2"));
        formLayout_2 = new QFormLayout(groupBox_2);
        formLayout_2->setObjectName(QString::fromUtf8("formLayout_2"));
        label_4 = row(groupBox_2, formLayout_2, 0, "label_4", "spinPeakThreshold", &spinPeakThreshold);
        label_5 = row(groupBox_2, formLayout_2, 1, "label_5", "spinPeakHold", &spinPeakHold);
        label_6 = row(groupBox_2, formLayout_2, 2, "label_6", "spinPeakDecay", &spinPeakDecay);
        label_7 = new QLabel(groupBox_2);
        label_7->setObjectName(QString::fromUtf8("label_7"));
        // Only the label role of row 3 is filled, so the field column of that row stays empty.
        formLayout_2->setWidget(3, QFormLayout::LabelRole, label_7);
        horizontalLayout_2->addWidget(groupBox_2);
        verticalLayout->addLayout(horizontalLayout_2);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        pushButton = new QPushButton(form);
        pushButton->setObjectName(QString::fromUtf8("pushButton"));
        horizontalLayout->addWidget(pushButton);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(form);
        // Close accepts the dialog.
        QObject::connect(pushButton, SIGNAL(clicked()), form, SLOT(accept()));
        QMetaObject::connectSlotsByName(form);
    }

    // Threshold and Decay appear in both groups as separate labels, so a change to one group's
    // caption leaves the other as it is.
    void retranslateUi(QDialog* form)
    {
        form->setWindowTitle(QCoreApplication::translate("FormLimiterParams", "Limiter params", nullptr));
        groupBox->setTitle(QCoreApplication::translate("FormLimiterParams", "RMS Limiter", nullptr));
        label->setText(QCoreApplication::translate("FormLimiterParams", "Threshold", nullptr));
        label_2->setText(QCoreApplication::translate("FormLimiterParams", "Attack", nullptr));
        label_3->setText(QCoreApplication::translate("FormLimiterParams", "Decay", nullptr));
        groupBox_2->setTitle(QCoreApplication::translate("FormLimiterParams", "Peak Limiter", nullptr));
        label_4->setText(QCoreApplication::translate("FormLimiterParams", "Threshold", nullptr));
        label_5->setText(QCoreApplication::translate("FormLimiterParams", "Hold", nullptr));
        label_6->setText(QCoreApplication::translate("FormLimiterParams", "Decay", nullptr));
        label_7->setText(QCoreApplication::translate("FormLimiterParams", "SoftKnee", nullptr));
        pushButton->setText(QCoreApplication::translate("FormLimiterParams", "Close", nullptr));
    }

private:
    // Creates a label and a DoubleSpinEx, both owned by box, and puts them in the label and field
    // roles of row index. It stores the spin box in *spin and returns the label.
    static QLabel* row(QGroupBox* box, QFormLayout* layout, int index, const char* labelName,
                       const char* spinName, ::DoubleSpinEx** spin)
    {
        auto* l = new QLabel(box);
        l->setObjectName(QString::fromUtf8(labelName));
        layout->setWidget(index, QFormLayout::LabelRole, l);
        *spin = new ::DoubleSpinEx(box);
        (*spin)->setObjectName(QString::fromUtf8(spinName));
        layout->setWidget(index, QFormLayout::FieldRole, *spin);
        return l;
    }
};
} // namespace Ui

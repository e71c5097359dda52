/*
 * Builds the PEQ editor dialog. The response plot sits beside a gain fader and a delay input, with
 * a grid of row labels below and a right-aligned Close button at the bottom. setupUi creates the
 * widgets and layouts, then retranslateUi fills in the texts. The grid's column 0 only is filled
 * here, with rows 0 to 5.
 */
#pragma once

#include "common/forms/peqview.h"
#include "common/forms/valueinput.h"
#include "common/forms/volwidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Ui
{
// Child widgets of the PEQ editor; the band columns are added by
// FormEditorPEQ::createBands.
class FormEditorPEQ
{
public:
    QAction* actionCopy = nullptr;
    QAction* actionPaste = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    ::PEQView* frame = nullptr;
    QVBoxLayout* layoutGainDelay = nullptr;
    ::VolWidget* gainControl = nullptr;
    ::ValueInput* delayControl = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label2 = nullptr;
    QLabel* label1 = nullptr;
    QLabel* label3 = nullptr;
    QLabel* label3_3 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* pushButton = nullptr;

    void setupUi(QDialog* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QString::fromUtf8("FormEditorPEQ"));
        form->resize(994, 575);
        // A right click shows the dialog's own action list as a menu.
        form->setContextMenuPolicy(Qt::ActionsContextMenu);

        actionCopy = new QAction(form);
        actionCopy->setObjectName(QString::fromUtf8("actionCopy"));
        actionPaste = new QAction(form);
        // Both actions are parented to the dialog for ownership; their texts come from
        // retranslateUi.
        actionPaste->setObjectName(QString::fromUtf8("actionPaste"));

        verticalLayout_2 = new QVBoxLayout(form);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        frame = new ::PEQView(form);
        frame->setObjectName(QString::fromUtf8("frame"));
        // Expanding vertically with a floor of 800 x 350 lets the plot take the spare height while
        // staying well above the size its axis needs to be usable.
        frame->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding));
        frame->setMinimumSize(QSize(800, 350));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        horizontalLayout_2->addWidget(frame);

        layoutGainDelay = new QVBoxLayout();
        layoutGainDelay->setObjectName(QString::fromUtf8("layoutGainDelay"));
        gainControl = new ::VolWidget(form);
        gainControl->setObjectName(QString::fromUtf8("gainControl"));
        // Fixed horizontally, the fader and the delay input keep their hint width and the plot
        // gets the rest. The fader is at least 280 pixels tall.
        gainControl->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
        gainControl->setMinimumSize(QSize(0, 280));
        layoutGainDelay->addWidget(gainControl);
        delayControl = new ::ValueInput(form);
        delayControl->setObjectName(QString::fromUtf8("delayControl"));
        delayControl->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
        delayControl->setMinimumSize(QSize(0, 30));
        delayControl->setFrameShape(QFrame::StyledPanel);
        delayControl->setFrameShadow(QFrame::Raised);
        layoutGainDelay->addWidget(delayControl);
        horizontalLayout_2->addLayout(layoutGainDelay);
        verticalLayout_2->addLayout(horizontalLayout_2);

        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        // One 10-point, non-bold font is shared by the row labels.
        QFont rowFont;
        rowFont.setPointSize(10);
        rowFont.setBold(false);
        rowFont.setWeight(50);
        label = new QLabel(form);
        label->setObjectName(QString::fromUtf8("label"));
        // The top-left cell gets a plain label with empty text and the default font, unlike the
        // rows below it.
        gridLayout->addWidget(label, 0, 0);
        // Rows 1 to 5 name the band parameters in the order filter type, Fc, Q, boost, gain. The
        // object names do not follow that order: label2 is Fc and label1 is Q.
        label_2 = rowLabel(form, "label_2", rowFont);
        gridLayout->addWidget(label_2, 1, 0);
        label2 = rowLabel(form, "label2", rowFont);
        gridLayout->addWidget(label2, 2, 0);
        label1 = rowLabel(form, "label1", rowFont);
        gridLayout->addWidget(label1, 3, 0);
        label3 = rowLabel(form, "label3", rowFont);
        gridLayout->addWidget(label3, 4, 0);
        label3_3 = rowLabel(form, "label3_3", rowFont);
        gridLayout->addWidget(label3_3, 5, 0);
        verticalLayout_2->addLayout(gridLayout);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        // The expanding spacer pushes the Close button to the right edge.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        pushButton = new QPushButton(form);
        pushButton->setObjectName(QString::fromUtf8("pushButton"));
        horizontalLayout->addWidget(pushButton);
        verticalLayout_2->addLayout(horizontalLayout);

        retranslateUi(form);
        // Close accepts the dialog through the string-based connect, which resolves the slot at
        // run time.
        QObject::connect(pushButton, SIGNAL(clicked()), form, SLOT(accept()));
        // Dialog slots named on_<object>_<signal> are connected to the children above, so renaming
        // an object breaks its slot.
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QDialog* form)
    {
        form->setWindowTitle(QCoreApplication::translate("FormEditorPEQ", "Parametric EQ", nullptr));
        actionCopy->setText(QCoreApplication::translate("FormEditorPEQ", "Copy", nullptr));
        actionPaste->setText(QCoreApplication::translate("FormEditorPEQ", "Paste", nullptr));
        label->setText(QString());
        label_2->setText(QCoreApplication::translate("FormEditorPEQ", "Filter Type", nullptr));
        label2->setText(QCoreApplication::translate("FormEditorPEQ", "Fc", nullptr));
        label1->setText(QCoreApplication::translate("FormEditorPEQ", "Q", nullptr));
        label3->setText(QCoreApplication::translate("FormEditorPEQ", "Boost", nullptr));
        label3_3->setText(QCoreApplication::translate("FormEditorPEQ", "Gain", nullptr));
        pushButton->setText(QCoreApplication::translate("FormEditorPEQ", "Close", nullptr));
    }

private:
    // Each row label is parented to the dialog, takes the given object name and font, and is
    // right-aligned and vertically centred so it lines up against the grid's next column.
    static QLabel* rowLabel(QDialog* form, const char* name, const QFont& font)
    {
        auto* l = new QLabel(form);
        l->setObjectName(QString::fromUtf8(name));
        l->setFont(font);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    }
};
} // namespace Ui

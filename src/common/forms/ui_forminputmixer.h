/*
 * Builds the input mixer dialog: a title label, a row of four VolWidget faders named gain1 to
 * gain4, and a Close button at the right. setupUi makes each fader with the private fader helper,
 * lays them out left to right in that order and then calls retranslateUi for the title and button
 * text. The pointer fields stay null until setupUi runs.
 */
#pragma once

#include "common/forms/volwidget.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Ui
{
// Child widgets of the input mixer dialog.
class FormInputMixer
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* labelTitle = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    ::VolWidget* gain1 = nullptr;
    ::VolWidget* gain2 = nullptr;
    ::VolWidget* gain3 = nullptr;
    ::VolWidget* gain4 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* buttonClose = nullptr;

    void setupUi(QDialog* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QString::fromUtf8("FormInputMixer"));
        form->resize(644, 407);
        form->setFocusPolicy(Qt::ClickFocus);

        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        labelTitle = new QLabel(form);
        labelTitle->setObjectName(QString::fromUtf8("labelTitle"));
        // Tahoma 12 applies only to the title label, not to the rest of the dialog.
        QFont titleFont;
        titleFont.setFamily(QString::fromUtf8("Tahoma"));
        titleFont.setPointSize(12);
        labelTitle->setFont(titleFont);
        verticalLayout->addWidget(labelTitle);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        gain1 = fader(form, "gain1");
        // Only gain1 is set to expand vertically; gain2 to gain4 keep whatever size policy
        // VolWidget gives them.
        gain1->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding));
        gain2 = fader(form, "gain2");
        gain3 = fader(form, "gain3");
        gain4 = fader(form, "gain4");
        // Widgets are added in list order, so gain1 is leftmost and gain4 rightmost.
        for (::VolWidget* g : {gain1, gain2, gain3, gain4})
            horizontalLayout_2->addWidget(g);
        verticalLayout->addLayout(horizontalLayout_2);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        buttonClose = new QPushButton(form);
        buttonClose->setObjectName(QString::fromUtf8("buttonClose"));
        // Neither auto-default nor default, so pressing Return does not click Close.
        buttonClose->setAutoDefault(false);
        buttonClose->setDefault(false);
        horizontalLayout->addWidget(buttonClose);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(form);
        // Close accepts the dialog.
        QObject::connect(buttonClose, SIGNAL(clicked()), form, SLOT(accept()));
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QDialog* form)
    {
        form->setWindowTitle(QCoreApplication::translate("FormInputMixer", "Mixer", nullptr));
        labelTitle->setText(QCoreApplication::translate("FormInputMixer", "INPUT1 MIXER", nullptr));
        buttonClose->setText(QCoreApplication::translate("FormInputMixer", "Close", nullptr));
    }

private:
    // Creates one fader owned by form. Its object name is what connectSlotsByName uses to match
    // slots named on_gain1_<signal> and the like.
    static ::VolWidget* fader(QDialog* form, const char* name)
    {
        auto* g = new ::VolWidget(form);
        g->setObjectName(QString::fromUtf8(name));
        return g;
    }
};
} // namespace Ui

/*
 * Builds the routing output dialog: an empty grid layout above a row with a Close button. setupUi
 * only creates and names these pieces and puts no widgets in the grid; retranslateUi sets the
 * window title and the button text.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Ui
{
// Child widgets of the routing matrix dialog.
class FormRouting
{
public:
    QVBoxLayout* verticalLayout_8 = nullptr;
    // Left empty by setupUi.
    QGridLayout* gridLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* pushButton = nullptr;

    void setupUi(QDialog* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QString::fromUtf8("FormRouting"));
        form->resize(351, 494);

        verticalLayout_8 = new QVBoxLayout(form);
        verticalLayout_8->setObjectName(QString::fromUtf8("verticalLayout_8"));
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        verticalLayout_8->addLayout(gridLayout);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        pushButton = new QPushButton(form);
        pushButton->setObjectName(QString::fromUtf8("pushButton"));
        // The Fixed vertical policy keeps the button at its preferred height. The Minimum
        // horizontal policy lets it grow wider but not narrower than its size hint.
        pushButton->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
        horizontalLayout->addWidget(pushButton);
        verticalLayout_8->addLayout(horizontalLayout);

        retranslateUi(form);
        // Close accepts the dialog.
        QObject::connect(pushButton, SIGNAL(clicked()), form, SLOT(accept()));
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QDialog* form)
    {
        form->setWindowTitle(QCoreApplication::translate("FormRouting", "Routing Output", nullptr));
        pushButton->setText(QCoreApplication::translate("FormRouting", "Close", nullptr));
    }
};
} // namespace Ui

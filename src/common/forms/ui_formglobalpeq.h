/*
 * Builds the global parametric EQ window: a tab widget at the top, an empty grid layout below it
 * and a Close button pushed to the right by a spacer. setupUi creates and names the children and
 * must run before retranslateUi, which sets the window title and the button text.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Ui
{
// Child widgets of the global PEQ window.
class FormGlobalPEQ
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QTabWidget* tabWidget = nullptr;
    // Added to the layout empty; this class places no widgets in it.
    QGridLayout* gridLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* buttonClose = nullptr;

    void setupUi(QDialog* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QString::fromUtf8("FormGlobalPEQ"));
        form->resize(1068, 647);
        // With ClickFocus, the window and the tab widget take focus from a mouse click but not
        // from the Tab key.
        form->setFocusPolicy(Qt::ClickFocus);

        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        tabWidget = new QTabWidget(form);
        tabWidget->setObjectName(QString::fromUtf8("tabWidget"));
        tabWidget->setFocusPolicy(Qt::ClickFocus);
        verticalLayout->addWidget(tabWidget);
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        verticalLayout->addLayout(gridLayout);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        buttonClose = new QPushButton(form);
        buttonClose->setObjectName(QString::fromUtf8("buttonClose"));
        // Not auto-default, so giving the button focus does not make it the one that Return
        // presses.
        buttonClose->setAutoDefault(false);
        horizontalLayout->addWidget(buttonClose);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(form);
        // Close accepts the dialog, so exec() returns QDialog::Accepted when it is used.
        QObject::connect(buttonClose, SIGNAL(clicked()), form, SLOT(accept()));
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QDialog* form)
    {
        form->setWindowTitle(QCoreApplication::translate("FormGlobalPEQ", "Parametric EQ", nullptr));
        buttonClose->setText(QCoreApplication::translate("FormGlobalPEQ", "Close", nullptr));
    }
};
} // namespace Ui

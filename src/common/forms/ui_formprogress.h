/*
 * Builds a small window-modal progress dialog: a caption label above a row holding a progress bar
 * and a Cancel button. The bar's minimum and maximum are both 0, which Qt draws as a busy
 * indicator instead of a percentage. Cancel is given no connection here; it reacts only through
 * slots that connectSlotsByName finds on the dialog.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ui
{
// Child widgets of the progress dialog.
class FormProgress
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* buttonCancel = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("FormProgress"));
        // WindowModal blocks input only to the parent window chain, not to the whole application.
        dialog->setWindowModality(Qt::WindowModal);
        dialog->resize(400, 64);
        // The maximum size equals the initial size, so the dialog cannot grow past 400x64.
        dialog->setMaximumSize(QSize(400, 64));

        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        label = new QLabel(dialog);
        label->setObjectName(QString::fromUtf8("label"));
        verticalLayout->addWidget(label);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        progressBar = new QProgressBar(dialog);
        progressBar->setObjectName(QString::fromUtf8("progressBar"));
        progressBar->setMinimum(0);
        // With a range of 0 to 0, the bar shows the busy animation until a nonzero maximum is set.
        progressBar->setMaximum(0);
        progressBar->setValue(-1);
        progressBar->setTextVisible(false);
        progressBar->setInvertedAppearance(false);
        horizontalLayout->addWidget(progressBar);

        buttonCancel = new QPushButton(dialog);
        buttonCancel->setObjectName(QString::fromUtf8("buttonCancel"));
        horizontalLayout->addWidget(buttonCancel);

        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("FormProgress", "Progress", nullptr));
        label->setText(QCoreApplication::translate("FormProgress", "Download...", nullptr));
        buttonCancel->setText(QCoreApplication::translate("FormProgress", "Cancel", nullptr));
    }
};
} // namespace Ui

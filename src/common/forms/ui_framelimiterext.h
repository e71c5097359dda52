/*
 * Builds a frameless 120x65 tile holding a single Limiter push button, placed at fixed coordinates
 * rather than in a layout.
 */
#pragma once

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>

namespace Ui
{
// Child widgets of the limiter tile.
class FrameLimiterExt
{
public:
    QPushButton* pushButton = nullptr;

    void setupUi(QFrame* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QString::fromUtf8("FrameLimiterExt"));
        form->resize(120, 65);
        // The minimum size keeps the whole button visible: it spans x 10 to 111 and y 16 to 47,
        // which fits inside 120 by 65.
        form->setMinimumSize(QSize(120, 65));
        form->setFrameShape(QFrame::NoFrame);
        pushButton = new QPushButton(form);
        pushButton->setObjectName(QString::fromUtf8("pushButton"));
        pushButton->setGeometry(QRect(10, 16, 101, 31));
        QFont font;
        // Verdana 10 is set only on the button, not on the tile.
        font.setFamily(QString::fromUtf8("Verdana"));
        font.setPointSize(10);
        pushButton->setFont(font);

        retranslateUi(form);
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QFrame* form)
    {
        form->setWindowTitle(QCoreApplication::translate("FrameLimiterExt", "Frame", nullptr));
        pushButton->setText(QCoreApplication::translate("FrameLimiterExt", "Limiter", nullptr));
    }
};
} // namespace Ui

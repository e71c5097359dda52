/*
 * Builds a channel header frame: a title label and a three-character line edit side by side, above
 * a level meter that takes the remaining height. setupUi creates and lays out the widgets, then
 * calls retranslateUi for the texts. The pointers stay null until setupUi runs.
 */
#pragma once

#include "common/forms/levelindicator.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Ui
{
// Child widgets of a channel header.
class ChannelInfo
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelTitle = nullptr;
    QLineEdit* edtChannelLabel = nullptr;
    LevelIndicator* levelIndicator = nullptr;

    void setupUi(QFrame* frame)
    {
        // A name the caller already set is kept.
        if (frame->objectName().isEmpty())
            frame->setObjectName(QString::fromUtf8("ChannelInfo"));
        frame->resize(166, 65);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Sunken);

        // Passing the frame makes this its top layout. The row layout has no parent until
        // addLayout takes ownership of it.
        verticalLayout = new QVBoxLayout(frame);
        verticalLayout->setSpacing(2);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(2, 2, 2, 2);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));

        labelTitle = new QLabel(frame);
        labelTitle->setObjectName(QString::fromUtf8("labelTitle"));
        QSizePolicy titlePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        titlePolicy.setHorizontalStretch(0);
        titlePolicy.setVerticalStretch(0);
        // The height-for-width flag is copied from the widget's current policy so that replacing
        // the policy keeps it.
        titlePolicy.setHeightForWidth(labelTitle->sizePolicy().hasHeightForWidth());
        labelTitle->setSizePolicy(titlePolicy);
        horizontalLayout->addWidget(labelTitle);

        edtChannelLabel = new QLineEdit(frame);
        edtChannelLabel->setObjectName(QString::fromUtf8("edtChannelLabel"));
        QSizePolicy editPolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        editPolicy.setHorizontalStretch(0);
        editPolicy.setVerticalStretch(0);
        editPolicy.setHeightForWidth(edtChannelLabel->sizePolicy().hasHeightForWidth());
        edtChannelLabel->setSizePolicy(editPolicy);
        // The edit is at most 50 pixels wide; 16777215 leaves its height unlimited, and its Fixed
        // policy holds it at its size hint within that.
        edtChannelLabel->setMaximumSize(QSize(50, 16777215));
        edtChannelLabel->setMaxLength(3);
        edtChannelLabel->setClearButtonEnabled(false);
        horizontalLayout->addWidget(edtChannelLabel);

        verticalLayout->addLayout(horizontalLayout);

        levelIndicator = new LevelIndicator(frame);
        levelIndicator->setObjectName(QString::fromUtf8("levelIndicator"));
        // Expanding vertically lets the meter take the height the title row leaves, with a floor
        // of 24 pixels.
        QSizePolicy meterPolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        meterPolicy.setHorizontalStretch(0);
        meterPolicy.setVerticalStretch(0);
        meterPolicy.setHeightForWidth(levelIndicator->sizePolicy().hasHeightForWidth());
        levelIndicator->setSizePolicy(meterPolicy);
        levelIndicator->setMinimumSize(QSize(0, 24));
        levelIndicator->setFrameShape(QFrame::NoFrame);
        levelIndicator->setFrameShadow(QFrame::Plain);
        verticalLayout->addWidget(levelIndicator);

        retranslateUi(frame);
        // Connects the frame's on_<child>_<signal> slots to the children named above.
        QMetaObject::connectSlotsByName(frame);
    }

    void retranslateUi(QFrame* frame)
    {
        frame->setWindowTitle(QCoreApplication::translate("ChannelInfo", "Frame", nullptr));
        labelTitle->setText(QCoreApplication::translate("ChannelInfo", "TextLabel", nullptr));
        // The channel label is empty after every retranslation.
        edtChannelLabel->setText(QString());
    }
};
} // namespace Ui

/*
 * Builds the gain fader's child widgets into the form passed to setupUi, which becomes the owner
 * of all of them. The form's vertical layout holds three parts in order: a row with the slider,
 * the gain scale and the level meter; a row with the spin box and its unit label; and the mute
 * button with the title label below it. Every pointer stays null until setupUi runs, and
 * retranslateUi uses label and pushButtonMute, so it may only be called after setupUi.
 */
#pragma once

#include "common/forms/doublespinex.h"
#include "common/forms/gainscalewidget.h"
#include "common/forms/volindicatorwidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui
{
// Child widgets of the gain fader.
class VolWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSlider* verticalSlider = nullptr;
    GainScaleWidget* widget = nullptr;
    VolIndicatorWidget* frame = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    DoubleSpinEx* doubleSpinBox = nullptr;
    QLabel* label = nullptr;
    QPushButton* pushButtonMute = nullptr;
    QLabel* labelTitle = nullptr;

    // Must run once per form, because each call creates a fresh set of widgets and layouts. The
    // object names set here are what connectSlotsByName matches against at the end.
    void setupUi(QWidget* form)
    {
        // A name the caller has already given the form is kept.
        if (form->objectName().isEmpty())
            form->setObjectName(QString::fromUtf8("VolWidget"));
        form->resize(84, 318);
        form->setMinimumSize(QSize(84, 300));
        // The width is held between 84 and 98 pixels so the fader stays a narrow strip.
        form->setMaximumSize(QSize(98, 16777215));

        // Passing the form makes this the form's top layout; the inner row layouts have no parent
        // until addLayout takes them over.
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setSpacing(2);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(4, 2, 4, 2);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setSpacing(0);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));

        verticalSlider = new QSlider(form);
        verticalSlider->setObjectName(QString::fromUtf8("verticalSlider"));
        // The groove is inset 30px at its top and bottom, and the handle's negative margins let it
        // extend beyond the groove, so editing either value changes how far the handle travels
        // along the column.
        verticalSlider->setStyleSheet(QString::fromUtf8("QSlider::groove:vertical {\n"
                                                        "    margin: 30px 0px;\n"
                                                        "}\n"
                                                        "QSlider::handle:vertical {\n"
                                                        "    margin: -30px -30px;\n"
                                                        "}"));
        verticalSlider->setOrientation(Qt::Vertical);
        horizontalLayout->addWidget(verticalSlider);

        widget = new GainScaleWidget(form);
        widget->setObjectName(QString::fromUtf8("widget"));
        widget->setMaximumSize(QSize(26, 16777215));
        horizontalLayout->addWidget(widget);

        frame = new VolIndicatorWidget(form);
        frame->setObjectName(QString::fromUtf8("frame"));
        frame->setMaximumSize(QSize(20, 16777215));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Sunken);
        horizontalLayout->addWidget(frame);

        // The slider row goes first, above the numeric entry.
        verticalLayout->addLayout(horizontalLayout);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        doubleSpinBox = new DoubleSpinEx(form);
        doubleSpinBox->setObjectName(QString::fromUtf8("doubleSpinBox"));
        doubleSpinBox->setFocusPolicy(Qt::WheelFocus);
        // With no arrows, the box is changed only by typing or by the wheel. Keyboard tracking off
        // means the box reports a value when editing finishes, not on each keystroke.
        doubleSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
        doubleSpinBox->setKeyboardTracking(false);
        doubleSpinBox->setGroupSeparatorShown(false);
        horizontalLayout_2->addWidget(doubleSpinBox);

        label = new QLabel(form);
        label->setObjectName(QString::fromUtf8("label"));
        horizontalLayout_2->addWidget(label);

        verticalLayout->addLayout(horizontalLayout_2);

        pushButtonMute = new QPushButton(form);
        pushButtonMute->setObjectName(QString::fromUtf8("pushButtonMute"));
        pushButtonMute->setMaximumSize(QSize(80, 16777215));
        // Clicking mute does not take focus away from the spin box.
        pushButtonMute->setFocusPolicy(Qt::NoFocus);
        pushButtonMute->setStyleSheet(QString::fromUtf8("QPushButton { color: rgb(0, 85, 0); }\n"
                                                        "QPushButton:checked { color: red; font-weight: bold; }"));
        // The checked state is the mute state, and the style sheet turns the text red and bold
        // while it is checked.
        pushButtonMute->setCheckable(true);
        pushButtonMute->setAutoDefault(true);
        verticalLayout->addWidget(pushButtonMute);

        labelTitle = new QLabel(form);
        labelTitle->setObjectName(QString::fromUtf8("labelTitle"));
        labelTitle->setFrameShape(QFrame::NoFrame);
        verticalLayout->addWidget(labelTitle);

        // Texts are set only after every widget they go into exists.
        retranslateUi(form);
        // Connects form slots named on_<object>_<signal>, so renaming an object here silently
        // drops any such connection.
        QMetaObject::connectSlotsByName(form);
    }

    // Sets every translatable text again from the current translations, so it can be called
    // repeatedly on the same widgets.
    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("VolWidget", "Form", nullptr));
        label->setText(QCoreApplication::translate("VolWidget", "dB", nullptr));
        pushButtonMute->setText(QCoreApplication::translate("VolWidget", "MUTE", nullptr));
        labelTitle->setText(QCoreApplication::translate("VolWidget", "TextLabel", nullptr));
    }
};
} // namespace Ui

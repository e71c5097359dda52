/*
 * Builds the crossover editor dialog's widget tree: an XOverView graph on top, then a grid with a
 * caption column and three matching band groups (Low, Mid, High), a latency label under each band,
 * and a Copy, Paste and Close button row at the bottom. Each band holds a lower and an upper edge,
 * and each edge has a checkable tool button, a filter combo and an Fc spin box. setupUi creates
 * every child with the dialog as its owner, stores the pointers in the public fields and then
 * calls retranslateUi for the texts. The private static helpers each build one kind of widget, so
 * all three bands are put together the same way, and placeEdges gives them the same grid
 * positions.
 */
#pragma once

#include "common/forms/doublespinex.h"
#include "common/forms/xoverview.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ui
{
// Child widgets of the crossover editor.
class FormEditorXOver
{
public:
    // Every pointer field is null until setupUi runs, so retranslateUi and any other user of these
    // fields must come after it.
    QAction* actionCopy = nullptr;
    QAction* actionPaste = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    ::XOverView* frame = nullptr;
    QGridLayout* gridLayout = nullptr;
    // Flat, untitled caption column left of the bands; its three stacked labels line up with the
    // button, combo and spin-box rows of each band grid.
    QGroupBox* groupBox_4 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_5 = nullptr;
    // Low band group; groupBox_2 (Mid) and groupBox_3 (High) repeat the same six-widget layout in
    // gridLayout_3 and gridLayout_4.
    QGroupBox* groupBox = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    // In each Left/Right pair, the Left widget goes in column 0 and the Right widget in column 1
    // of its band grid, as placed by placeEdges.
    QToolButton* btnLowLeft = nullptr;
    QToolButton* btnLowRight = nullptr;
    QComboBox* cbFilterLowLeft = nullptr;
    QComboBox* cbFilterLowRight = nullptr;
    ::DoubleSpinEx* spinFcLowLeft = nullptr;
    ::DoubleSpinEx* spinFcLowRight = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QToolButton* btnMidLeft = nullptr;
    QToolButton* btnMidRight = nullptr;
    QComboBox* cbFilterMidLeft = nullptr;
    QComboBox* cbFilterMidRight = nullptr;
    ::DoubleSpinEx* spinFcMidLeft = nullptr;
    ::DoubleSpinEx* spinFcMidRight = nullptr;
    QGroupBox* groupBox_3 = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QToolButton* btnHighLeft = nullptr;
    QToolButton* btnHighRight = nullptr;
    QComboBox* cbFilterHighLeft = nullptr;
    QComboBox* cbFilterHighRight = nullptr;
    ::DoubleSpinEx* spinFcHighLeft = nullptr;
    ::DoubleSpinEx* spinFcHighRight = nullptr;
    // Blank cell in column 0 of the latency row, so each latency label stays under its own band
    // column.
    QLabel* label_2 = nullptr;
    QLabel* labelLatencyLow = nullptr;
    QLabel* labelLatencyMid = nullptr;
    QLabel* labelLatencyHigh = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* buttonCopy = nullptr;
    QToolButton* buttonPaste = nullptr;
    // Expanding spacer that pushes pushButton to the right edge, away from the Copy and Paste
    // buttons.
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* pushButton = nullptr;

    // Call once on a fresh dialog. Every widget is parented to form, either directly or through a
    // group box, so Qt deletes them together with the dialog. This class has no destructor of its
    // own.
    void setupUi(QDialog* form)
    {
        // A name the caller already gave the dialog is kept; only an unnamed dialog gets the
        // default name.
        if (form->objectName().isEmpty())
            form->setObjectName(QString::fromUtf8("FormEditorXOver"));
        form->resize(962, 605);
        QFont font;
        font.setPointSize(10);
        font.setBold(false);
        // In Qt 5, weight 50 is QFont::Normal, which matches setBold(false). Every child that sets
        // no font of its own inherits this 10-point font.
        font.setWeight(50);
        form->setFont(font);
        // With this policy, Qt builds the right-click menu from the dialog's own action list.
        form->setContextMenuPolicy(Qt::ActionsContextMenu);

        // Both actions are owned by the dialog. Their object names let connectSlotsByName match
        // slots on the form such as on_actionCopy_triggered.
        actionCopy = new QAction(form);
        actionCopy->setObjectName(QString::fromUtf8("actionCopy"));
        actionPaste = new QAction(form);
        actionPaste->setObjectName(QString::fromUtf8("actionPaste"));

        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        frame = new ::XOverView(form);
        frame->setObjectName(QString::fromUtf8("frame"));
        // The vertical Expanding policy lets the graph take spare height. StrongFocus lets it
        // receive keyboard focus both by click and by Tab.
        frame->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding));
        frame->setFocusPolicy(Qt::StrongFocus);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        verticalLayout->addWidget(frame);

        // Outer grid: column 0 holds the captions and columns 1 to 3 hold Low, Mid and High. The
        // groups span rows 0 and 1, and row 2 holds the latency labels.
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));

        groupBox_4 = new QGroupBox(form);
        groupBox_4->setObjectName(QString::fromUtf8("groupBox_4"));
        groupBox_4->setFlat(true);
        verticalLayout_2 = new QVBoxLayout(groupBox_4);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        label_3 = new QLabel(groupBox_4);
        label_3->setObjectName(QString::fromUtf8("label_3"));
        verticalLayout_2->addWidget(label_3);
        label_4 = new QLabel(groupBox_4);
        label_4->setObjectName(QString::fromUtf8("label_4"));
        label_4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        verticalLayout_2->addWidget(label_4);
        label_5 = new QLabel(groupBox_4);
        label_5->setObjectName(QString::fromUtf8("label_5"));
        label_5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        verticalLayout_2->addWidget(label_5);
        // Spans rows 0 and 1, like each band group, so the caption column stays as tall as the
        // bands.
        gridLayout->addWidget(groupBox_4, 0, 0, 2, 1);

        // bandGroup returns the group box and writes its new grid through the last argument, which
        // fills both fields in one call.
        groupBox = bandGroup(form, "groupBox", "gridLayout_2", &gridLayout_2);
        // When checked, the left edge shows low.png and the right edge shows high.png; unchecked,
        // both show flat.png (see edgeButton).
        btnLowLeft = edgeButton(groupBox, "btnLowLeft", ":/low.png");
        btnLowRight = edgeButton(groupBox, "btnLowRight", ":/high.png");
        cbFilterLowLeft = filterCombo(groupBox, "cbFilterLowLeft");
        cbFilterLowRight = filterCombo(groupBox, "cbFilterLowRight");
        spinFcLowLeft = fcBox(groupBox, "spinFcLowLeft");
        spinFcLowRight = fcBox(groupBox, "spinFcLowRight");
        placeEdges(gridLayout_2, btnLowLeft, btnLowRight, cbFilterLowLeft, cbFilterLowRight,
                   spinFcLowLeft, spinFcLowRight);
        gridLayout->addWidget(groupBox, 0, 1, 2, 1);

        groupBox_2 = bandGroup(form, "groupBox_2", "gridLayout_3", &gridLayout_3);
        btnMidLeft = edgeButton(groupBox_2, "btnMidLeft", ":/low.png");
        btnMidRight = edgeButton(groupBox_2, "btnMidRight", ":/high.png");
        cbFilterMidLeft = filterCombo(groupBox_2, "cbFilterMidLeft");
        cbFilterMidRight = filterCombo(groupBox_2, "cbFilterMidRight");
        spinFcMidLeft = fcBox(groupBox_2, "spinFcMidLeft");
        spinFcMidRight = fcBox(groupBox_2, "spinFcMidRight");
        placeEdges(gridLayout_3, btnMidLeft, btnMidRight, cbFilterMidLeft, cbFilterMidRight,
                   spinFcMidLeft, spinFcMidRight);
        gridLayout->addWidget(groupBox_2, 0, 2, 2, 1);

        groupBox_3 = bandGroup(form, "groupBox_3", "gridLayout_4", &gridLayout_4);
        btnHighLeft = edgeButton(groupBox_3, "btnHighLeft", ":/low.png");
        btnHighRight = edgeButton(groupBox_3, "btnHighRight", ":/high.png");
        cbFilterHighLeft = filterCombo(groupBox_3, "cbFilterHighLeft");
        cbFilterHighRight = filterCombo(groupBox_3, "cbFilterHighRight");
        spinFcHighLeft = fcBox(groupBox_3, "spinFcHighLeft");
        spinFcHighRight = fcBox(groupBox_3, "spinFcHighRight");
        placeEdges(gridLayout_4, btnHighLeft, btnHighRight, cbFilterHighLeft, cbFilterHighRight,
                   spinFcHighLeft, spinFcHighRight);
        gridLayout->addWidget(groupBox_3, 0, 3, 2, 1);

        label_2 = new QLabel(form);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        gridLayout->addWidget(label_2, 2, 0);
        // Each latency label goes in row 2, under the band that has the same column number.
        labelLatencyLow = latencyLabel(form, "labelLatencyLow");
        gridLayout->addWidget(labelLatencyLow, 2, 1);
        labelLatencyMid = latencyLabel(form, "labelLatencyMid");
        gridLayout->addWidget(labelLatencyMid, 2, 2);
        labelLatencyHigh = latencyLabel(form, "labelLatencyHigh");
        gridLayout->addWidget(labelLatencyHigh, 2, 3);
        verticalLayout->addLayout(gridLayout);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        buttonCopy = new QToolButton(form);
        buttonCopy->setObjectName(QString::fromUtf8("buttonCopy"));
        horizontalLayout->addWidget(buttonCopy);
        buttonPaste = new QToolButton(form);
        buttonPaste->setObjectName(QString::fromUtf8("buttonPaste"));
        horizontalLayout->addWidget(buttonPaste);
        // The 40x20 size is only a hint; the Expanding width takes all spare space, so Close sits
        // at the right end.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        pushButton = new QPushButton(form);
        pushButton->setObjectName(QString::fromUtf8("pushButton"));
        // Neither auto-default nor default, so pressing Return inside a spin box or combo does not
        // click Close and reject the dialog.
        pushButton->setAutoDefault(false);
        pushButton->setDefault(false);
        horizontalLayout->addWidget(pushButton);
        verticalLayout->addLayout(horizontalLayout);

        // Texts are set only after every widget exists, because retranslateUi dereferences all of
        // them.
        retranslateUi(form);
        // Close calls reject, so exec() on this dialog returns QDialog::Rejected when it is used.
        QObject::connect(pushButton, SIGNAL(clicked()), form, SLOT(reject()));
        // Connects slots on form whose names follow on_<objectName>_<signal>, which is why every
        // child gets a fixed object name. Renaming a widget silently drops any such connection.
        QMetaObject::connectSlotsByName(form);
    }

    // Sets every visible string through QCoreApplication::translate under the context
    // FormEditorXOver, so it can be run again after a language change.
    void retranslateUi(QDialog* form)
    {
        form->setWindowTitle(QCoreApplication::translate("FormEditorXOver", "XOver", nullptr));
        actionCopy->setText(QCoreApplication::translate("FormEditorXOver", "Copy", nullptr));
        actionPaste->setText(QCoreApplication::translate("FormEditorXOver", "Paste", nullptr));
        // The caption column has no title and its top label is blank, so the row of edge buttons
        // has no caption.
        groupBox_4->setTitle(QString());
        label_3->setText(QString());
        label_4->setText(QCoreApplication::translate("FormEditorXOver", "Filter", nullptr));
        label_5->setText(QCoreApplication::translate("FormEditorXOver", "Fc", nullptr));
        groupBox->setTitle(QCoreApplication::translate("FormEditorXOver", "Low", nullptr));
        groupBox_2->setTitle(QCoreApplication::translate("FormEditorXOver", "Mid", nullptr));
        groupBox_3->setTitle(QCoreApplication::translate("FormEditorXOver", "High", nullptr));
        // All six edge buttons get the same "..." text, but with ToolButtonIconOnly only their
        // icons are drawn.
        for (QToolButton* b : {btnLowLeft, btnLowRight, btnMidLeft, btnMidRight, btnHighLeft, btnHighRight})
            b->setText(QCoreApplication::translate("FormEditorXOver", "...", nullptr));
        label_2->setText(QString());
        // All three latency labels start with the same caption text.
        for (QLabel* l : {labelLatencyLow, labelLatencyMid, labelLatencyHigh})
            l->setText(QCoreApplication::translate("FormEditorXOver", "Estimated latency:", nullptr));
        pushButton->setText(QCoreApplication::translate("FormEditorXOver", "Close", nullptr));
    }

private:
    // Creates a group box owned by form, with a centered title, and installs a new grid layout on
    // it. The grid comes back through grid because the caller needs both pointers.
    static QGroupBox* bandGroup(QDialog* form, const char* name, const char* gridName, QGridLayout** grid)
    {
        auto* box = new QGroupBox(form);
        box->setObjectName(QString::fromUtf8(name));
        box->setAlignment(Qt::AlignCenter);
        *grid = new QGridLayout(box);
        (*grid)->setObjectName(QString::fromUtf8(gridName));
        return box;
    }

    // Builds a checkable, icon-only tool button. Its icon has an Off image (flat.png) and an On
    // image (checkedIcon), so toggling the button swaps the picture without extra code.
    static QToolButton* edgeButton(QWidget* parent, const char* name, const char* checkedIcon)
    {
        auto* button = new QToolButton(parent);
        button->setObjectName(QString::fromUtf8(name));
        QIcon icon;
        icon.addFile(QString::fromUtf8(":/flat.png"), QSize(), QIcon::Normal, QIcon::Off);
        icon.addFile(QString::fromUtf8(checkedIcon), QSize(), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return button;
    }

    static QComboBox* filterCombo(QWidget* parent, const char* name)
    {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QString::fromUtf8(name));
        return combo;
    }

    // Spin box owned by parent; decimals are set to 2 for every Fc box.
    static ::DoubleSpinEx* fcBox(QWidget* parent, const char* name)
    {
        auto* box = new ::DoubleSpinEx(parent);
        box->setObjectName(QString::fromUtf8(name));
        box->setDecimals(2);
        return box;
    }

    // Latency labels are right-aligned and owned by the dialog itself rather than by a band group.
    static QLabel* latencyLabel(QDialog* form, const char* name)
    {
        auto* label = new QLabel(form);
        label->setObjectName(QString::fromUtf8(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    }

    // Lays out one band as a 3x2 grid. Row 0 holds the buttons, row 1 the combos and row 2 the
    // spin boxes, with the lower edge in column 0 and the upper edge in column 1. These rows match
    // the captions label_3, label_4 and label_5.
    static void placeEdges(QGridLayout* grid, QToolButton* lowerButton, QToolButton* upperButton,
                           QComboBox* lowerCombo, QComboBox* upperCombo, ::DoubleSpinEx* lowerBox,
                           ::DoubleSpinEx* upperBox)
    {
        grid->addWidget(lowerButton, 0, 0);
        grid->addWidget(upperButton, 0, 1);
        grid->addWidget(lowerCombo, 1, 0);
        grid->addWidget(upperCombo, 1, 1);
        grid->addWidget(lowerBox, 2, 0);
        grid->addWidget(upperBox, 2, 1);
    }
};
} // namespace Ui

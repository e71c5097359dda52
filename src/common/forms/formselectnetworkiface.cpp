#include "common/forms/formselectnetworkiface.h"

#include "common/models/appsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

class Ui_FormSelectNetworkIFace
{
public:
    QVBoxLayout* verticalLayout;
    QLabel* label;
    QFormLayout* formLayout;
    QLabel* label_2;
    QComboBox* comboIFaces;
    QLabel* label_3;
    QLineEdit* lineEdit;
    QLabel* label_4;
    QLineEdit* lineEdit_2;
    QCheckBox* checkBox;
    QHBoxLayout* horizontalLayout;
    QSpacerItem* horizontalSpacer;
    QPushButton* pushButton;
    QPushButton* pushButton_2;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("FormSelectNetworkIFace"));
        dialog->resize(448, 195);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        label = new QLabel(dialog);
        label->setObjectName(QString::fromUtf8("label"));
        verticalLayout->addWidget(label);

        formLayout = new QFormLayout();
        formLayout->setObjectName(QString::fromUtf8("formLayout"));
        label_2 = new QLabel(dialog);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        formLayout->setWidget(0, QFormLayout::LabelRole, label_2);
        comboIFaces = new QComboBox(dialog);
        comboIFaces->setObjectName(QString::fromUtf8("comboIFaces"));
        formLayout->setWidget(0, QFormLayout::FieldRole, comboIFaces);
        label_3 = new QLabel(dialog);
        label_3->setObjectName(QString::fromUtf8("label_3"));
        formLayout->setWidget(1, QFormLayout::LabelRole, label_3);
        lineEdit = new QLineEdit(dialog);
        lineEdit->setObjectName(QString::fromUtf8("lineEdit"));
        formLayout->setWidget(1, QFormLayout::FieldRole, lineEdit);
        label_4 = new QLabel(dialog);
        label_4->setObjectName(QString::fromUtf8("label_4"));
        formLayout->setWidget(2, QFormLayout::LabelRole, label_4);
        lineEdit_2 = new QLineEdit(dialog);
        lineEdit_2->setObjectName(QString::fromUtf8("lineEdit_2"));
        formLayout->setWidget(2, QFormLayout::FieldRole, lineEdit_2);
        checkBox = new QCheckBox(dialog);
        checkBox->setObjectName(QString::fromUtf8("checkBox"));
        formLayout->setWidget(3, QFormLayout::FieldRole, checkBox);
        verticalLayout->addLayout(formLayout);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        pushButton = new QPushButton(dialog);
        pushButton->setObjectName(QString::fromUtf8("pushButton"));
        horizontalLayout->addWidget(pushButton);
        pushButton_2 = new QPushButton(dialog);
        pushButton_2->setObjectName(QString::fromUtf8("pushButton_2"));
        horizontalLayout->addWidget(pushButton_2);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(dialog);
        QObject::connect(pushButton, &QPushButton::clicked, dialog, &QDialog::accept);
        QObject::connect(pushButton_2, &QPushButton::clicked, dialog, &QDialog::reject);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(
            QCoreApplication::translate("FormSelectNetworkIFace", "Network configuration", nullptr));
        label->setText(QCoreApplication::translate("FormSelectNetworkIFace",
                                                   "Please, select network interface", nullptr));
        label_2->setText(QCoreApplication::translate("FormSelectNetworkIFace", "Name", nullptr));
        label_3->setText(QCoreApplication::translate("FormSelectNetworkIFace", "IP", nullptr));
        label_4->setText(QCoreApplication::translate("FormSelectNetworkIFace", "Mask", nullptr));
        checkBox->setText(
            QCoreApplication::translate("FormSelectNetworkIFace", "Use limited broadcast", nullptr));
        pushButton->setText(QCoreApplication::translate("FormSelectNetworkIFace", "OK", nullptr));
        pushButton_2->setText(QCoreApplication::translate("FormSelectNetworkIFace", "Cancel", nullptr));
    }
};

namespace Ui
{
class FormSelectNetworkIFace : public Ui_FormSelectNetworkIFace
{
};
} // namespace Ui

FormSelectNetworkIFace::FormSelectNetworkIFace(QWidget* parent)
    : QDialog(parent), ui(new Ui::FormSelectNetworkIFace)
{
    ui->setupUi(this);
    ui->checkBox->setChecked(AppSettings::instance().useLimitedBroadcast());
    // Fires on every change of the current index, also between two entries
    // with the same text.
    connect(ui->comboIFaces, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FormSelectNetworkIFace::onCurrentInterfaceChanged);
}

FormSelectNetworkIFace::~FormSelectNetworkIFace()
{
    AppSettings::instance().setUseLimitedBroadcast(ui->checkBox->isChecked());
    delete ui;
}

void FormSelectNetworkIFace::addInterface(const QString& text, const QString& ip, const QString& mask)
{
    ui->comboIFaces->addItem(text, QStringList{ip, mask});
}

int FormSelectNetworkIFace::currentIndex() const
{
    return ui->comboIFaces->currentIndex();
}

bool FormSelectNetworkIFace::isLimitedBroadcast() const
{
    return ui->checkBox->isChecked();
}

void FormSelectNetworkIFace::onCurrentInterfaceChanged()
{
    const QStringList fields = ui->comboIFaces->currentData().toStringList();
    ui->lineEdit->setText(fields.value(0));
    ui->lineEdit_2->setText(fields.value(1));
}

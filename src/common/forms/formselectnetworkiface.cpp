/*
 * Lets the user pick a network interface from the owner's list and choose limited broadcast. The
 * checkbox starts from the app settings and is written back when the dialog is destroyed. Each
 * entry carries its IP and mask, shown in two line edits whenever the current entry changes.
 */
#include "common/forms/formselectnetworkiface.h"

#include "common/models/appsettings.h"
#include "ui_formselectnetworkiface.h"

FormSelectNetworkIFace::FormSelectNetworkIFace(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FormSelectNetworkIFace>())
{
    m_ui->setupUi(this);
    m_ui->checkBox->setChecked(AppSettings::instance().useLimitedBroadcast());
    // Fires on every change of the current index, also between two entries
    // with the same text.
    connect(m_ui->comboIFaces, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FormSelectNetworkIFace::onCurrentInterfaceChanged);
}

FormSelectNetworkIFace::~FormSelectNetworkIFace()
{
    // The choice is saved on destruction, whether the dialog was accepted or not.
    AppSettings::instance().setUseLimitedBroadcast(m_ui->checkBox->isChecked());
}

void FormSelectNetworkIFace::addInterface(const QString& text, const QString& ip, const QString& mask)
{
    m_ui->comboIFaces->addItem(text, QStringList{ip, mask});
}

int FormSelectNetworkIFace::currentIndex() const
{
    return m_ui->comboIFaces->currentIndex();
}

bool FormSelectNetworkIFace::isLimitedBroadcast() const
{
    return m_ui->checkBox->isChecked();
}

void FormSelectNetworkIFace::onCurrentInterfaceChanged()
{
    // value() gives an empty string when an entry has no such field, so the line edits clear.
    const QStringList fields = m_ui->comboIFaces->currentData().toStringList();
    m_ui->lineEdit->setText(fields.value(0));
    m_ui->lineEdit_2->setText(fields.value(1));
}

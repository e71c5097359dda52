#include "trellane/widgets/formlongoperation.h"

#include "ui_formlongoperation.h"

FormLongOperation::FormLongOperation(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FormLongOperation>())
{
    m_ui->setupUi(this);
    m_ui->labelOperationTitle->clear();
    m_ui->buttonCancel->hide();
}

FormLongOperation::~FormLongOperation() = default;

void FormLongOperation::setTitle(const QString& title)
{
    m_ui->labelOperationTitle->setText(title);
}

QString FormLongOperation::title() const
{
    return m_ui->labelOperationTitle->text();
}

void FormLongOperation::reject() {}

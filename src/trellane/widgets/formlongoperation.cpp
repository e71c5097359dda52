/*
 * Wraps the generated form. The constructor clears the designed label texts and hides Cancel, the
 * accessors go straight to the labels, and reject does nothing, so Escape and the close button
 * leave the dialog up.
 */
#include "trellane/widgets/formlongoperation.h"

#include "ui_formlongoperation.h"

FormLongOperation::FormLongOperation(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FormLongOperation>())
{
    m_ui->setupUi(this);
    m_ui->labelOperationTitle->clear();
    m_ui->labelWaiting->clear();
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

void FormLongOperation::setWaitingFor(int devices)
{
    // Zero or a negative count clears the line, 1 takes the singular, and 3 gives "Waiting for 3
    // devices".
    if (devices <= 0)
        m_ui->labelWaiting->clear();
    else if (devices == 1)
        m_ui->labelWaiting->setText(tr("Waiting for 1 device"));
    else
        m_ui->labelWaiting->setText(tr("Waiting for %1 devices").arg(devices));
}

QString FormLongOperation::waitingText() const
{
    return m_ui->labelWaiting->text();
}

void FormLongOperation::reject() {}

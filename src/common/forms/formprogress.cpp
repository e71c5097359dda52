/*
 * Shows a message with a Cancel button whose click only emits cancelOperation; closing or stopping
 * the work is left to the owner.
 */
#include "common/forms/formprogress.h"

#include "ui_formprogress.h"

FormProgress::FormProgress(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FormProgress>())
{
    m_ui->setupUi(this);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, &FormProgress::onCancelClicked);
}

FormProgress::~FormProgress() = default;

void FormProgress::setMessage(const QString& message)
{
    m_ui->label->setText(message);
}

void FormProgress::onCancelClicked()
{
    emit cancelOperation();
}

#include "common/forms/formprogress.h"

#include "ui_formprogress.h"

FormProgress::FormProgress(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FormProgress>())
{
    ui->setupUi(this);
    connect(ui->buttonCancel, &QPushButton::clicked, this, &FormProgress::onCancelClicked);
}

FormProgress::~FormProgress() = default;

void FormProgress::setMessage(const QString& message)
{
    ui->label->setText(message);
}

void FormProgress::onCancelClicked()
{
    emit cancelOperation();
}

#include "common/forms/formglobalpeq.h"

#include "ui_formglobalpeq.h"

FormGlobalPEQ::FormGlobalPEQ(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      ui(new Ui::FormGlobalPEQ)
{
    ui->setupUi(this);
}

FormGlobalPEQ::~FormGlobalPEQ()
{
    delete ui;
}

QGridLayout* FormGlobalPEQ::controlsLayout() const
{
    return ui->gridLayout;
}

int FormGlobalPEQ::addTab(QWidget* page, const QString& label)
{
    return ui->tabWidget->addTab(page, label);
}

int FormGlobalPEQ::currentTabIndex() const
{
    return ui->tabWidget->currentIndex();
}

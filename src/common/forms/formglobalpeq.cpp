/*
 * Hosts per-channel PEQ pages as tabs above a grid the owner fills, and passes tab access straight
 * to the form's tab widget.
 */
#include "common/forms/formglobalpeq.h"

#include "ui_formglobalpeq.h"

// The window flags add a maximize button beside Close.
FormGlobalPEQ::FormGlobalPEQ(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::FormGlobalPEQ>())
{
    m_ui->setupUi(this);
}

FormGlobalPEQ::~FormGlobalPEQ() = default;

QGridLayout* FormGlobalPEQ::controlsLayout() const
{
    return m_ui->gridLayout;
}

int FormGlobalPEQ::addTab(QWidget* page, const QString& label)
{
    return m_ui->tabWidget->addTab(page, label);
}

int FormGlobalPEQ::currentTabIndex() const
{
    return m_ui->tabWidget->currentIndex();
}

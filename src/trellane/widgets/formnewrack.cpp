/*
 * Puts initialName in the name field; both getters read the form's widgets at call time, so they
 * return whatever is shown when called.
 */
#include "trellane/widgets/formnewrack.h"

#include "ui_formnewrack.h"

FormNewRack::FormNewRack(const QString& initialName, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FormNewRack>())
{
    m_ui->setupUi(this);
    m_ui->editRackName->setText(initialName);
}

FormNewRack::~FormNewRack() = default;

QString FormNewRack::rackName() const
{
    return m_ui->editRackName->text();
}

int FormNewRack::unitsCount() const
{
    return m_ui->spinUnitsCount->value();
}

/*
 * Builds the empty-unit placeholder from its designer form, which m_ui owns.
 */
#include "trellane/widgets/rackunititem.h"

#include "ui_rackunititem.h"

RackUnitItem::RackUnitItem(QWidget* parent) : QFrame(parent), m_ui(std::make_unique<Ui::RackUnitItem>())
{
    m_ui->setupUi(this);
}

RackUnitItem::~RackUnitItem() = default;

/*
 * Builds a device row from its generated form and forwards the identify button's clicks as
 * sigIdentifyClicked.
 */
#include "trellane/widgets/deviceitemview.h"

#include "ui_deviceitemview.h"

#include "trellane/widgets/resources.h"

DeviceItemView::DeviceItemView(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::DeviceItemView>())
{
    // Called before setupUi() builds the form's widgets.
    initTrellaneResources();
    m_ui->setupUi(this);
    // Connected signal to signal: each click emits sigIdentifyClicked, with no slot in between.
    connect(m_ui->buttonIdentify, &QToolButton::clicked, this, &DeviceItemView::sigIdentifyClicked);
}

DeviceItemView::~DeviceItemView() = default;

void DeviceItemView::setTitle(const QString& title)
{
    m_ui->labelTitle->setText(title);
}

void DeviceItemView::setIpAddress(const QString& address)
{
    m_ui->labelIp->setText(address);
}

/*
 * Wraps the generated form and registers its name label with MovableFrame for renaming. It exposes
 * the buttons so a controller can connect them, and setProgramMode chooses which buttons show.
 */
#include "trellane/widgets/framegroup.h"

#include "ui_framegroup.h"

FrameGroup::FrameGroup(QWidget* parent) : MovableFrame(parent), m_ui(std::make_unique<Ui::FrameGroup>())
{
    m_ui->setupUi(this);
    setNameLabel(m_ui->labelGroupName);
    // The PEQ button stays hidden until setProgramMode(System) shows it.
    m_ui->buttonPeq->hide();
}

FrameGroup::~FrameGroup() = default;

QString FrameGroup::name() const
{
    return m_ui->labelGroupName->text();
}

void FrameGroup::setProgramMode(tl::ProgramMode mode)
{
    // Any other mode returns before touching visibility, so the previous page's buttons stay as
    // they were.
    if (mode != tl::ProgramMode::Setup && mode != tl::ProgramMode::System)
        return;
    const bool setup = mode == tl::ProgramMode::Setup;
    m_ui->buttonAddDevice->setVisible(setup);
    m_ui->buttonRemoveDevice->setVisible(setup);
    m_ui->buttonPeq->setVisible(!setup);
}

QAbstractButton* FrameGroup::addDeviceButton() const
{
    return m_ui->buttonAddDevice;
}

QAbstractButton* FrameGroup::removeDeviceButton() const
{
    return m_ui->buttonRemoveDevice;
}

QAbstractButton* FrameGroup::peqButton() const
{
    return m_ui->buttonPeq;
}

QAbstractButton* FrameGroup::muteButton() const
{
    return m_ui->buttonMute;
}

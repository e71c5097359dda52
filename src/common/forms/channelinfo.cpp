/*
 * A frame showing a channel's name, an editable label and a level meter; each change to the label,
 * whether typed or set through setShortcut, is passed on as shortcutChanged.
 */
#include "common/forms/channelinfo.h"

#include "ui_channelinfo.h"

ChannelInfo::ChannelInfo(QWidget* parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::ChannelInfo>())
{
    m_ui->setupUi(this);
    connect(m_ui->edtChannelLabel, &QLineEdit::textChanged, this, &ChannelInfo::onTextChanged);
}

ChannelInfo::~ChannelInfo() = default;

void ChannelInfo::setName(const QString& name)
{
    m_ui->labelTitle->setText(name);
}

void ChannelInfo::setShortcut(const QString& shortcut)
{
    m_ui->edtChannelLabel->setText(shortcut);
}

void ChannelInfo::setLevel(float fraction)
{
    m_ui->levelIndicator->setValue(fraction);
}

void ChannelInfo::onTextChanged(QString text)
{
    emit shortcutChanged(text);
}

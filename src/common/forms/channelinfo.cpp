#include "common/forms/channelinfo.h"

#include "ui_channelinfo.h"

ChannelInfo::ChannelInfo(QWidget* parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::ChannelInfo>())
{
    ui->setupUi(this);
    connect(ui->edtChannelLabel, &QLineEdit::textChanged, this, &ChannelInfo::onTextChanged);
}

ChannelInfo::~ChannelInfo() = default;

void ChannelInfo::setName(const QString& name)
{
    ui->labelTitle->setText(name);
}

void ChannelInfo::setShortcut(const QString& shortcut)
{
    ui->edtChannelLabel->setText(shortcut);
}

void ChannelInfo::setLevel(float fraction)
{
    ui->levelIndicator->setValue(fraction);
}

void ChannelInfo::onTextChanged(QString text)
{
    emit shortcutChanged(text);
}

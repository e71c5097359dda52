#pragma once

#include <QFrame>

#include <memory>

namespace Ui
{
class ChannelInfo;
}

// The header of a channel's strip: its name, a three-character label the
// user may edit, and a level meter.
class ChannelInfo : public QFrame
{
    Q_OBJECT

public:
    explicit ChannelInfo(QWidget* parent = nullptr);
    ~ChannelInfo() override;

    void setName(const QString& name);
    // Sets the label; shortcutChanged follows when the text differs.
    void setShortcut(const QString& shortcut);
    void setLevel(float fraction);

signals:
    void shortcutChanged(QString text);

public slots:
    void onTextChanged(QString text);

private:
    std::unique_ptr<Ui::ChannelInfo> m_ui;
};

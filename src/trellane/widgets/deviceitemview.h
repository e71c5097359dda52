#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class DeviceItemView;
}

// The row widget of one discovered device: its display name, its address
// and an identify button. Texts are shown as plain text (names come from
// the network and the user). GUI thread.
class DeviceItemView : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceItemView(QWidget* parent = nullptr);
    ~DeviceItemView() override;

    void setTitle(const QString& title);
    void setIpAddress(const QString& address);

signals:
    void sigIdentifyClicked();

private:
    std::unique_ptr<Ui::DeviceItemView> m_ui;
};

#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class FormSelectNetworkIFace;
}

// The "Network configuration" dialog: the usable IPv4 entries of the host's
// interfaces, the address and mask of the current one, and the "Use limited
// broadcast" option, which is kept in the settings whenever the dialog goes.
class FormSelectNetworkIFace : public QDialog
{
    Q_OBJECT

public:
    explicit FormSelectNetworkIFace(QWidget* parent = nullptr);
    ~FormSelectNetworkIFace() override;

    void addInterface(const QString& text, const QString& ip, const QString& mask);
    // -1 when the list is empty.
    int currentIndex() const;
    bool isLimitedBroadcast() const;

private slots:
    void onCurrentInterfaceChanged();

private:
    std::unique_ptr<Ui::FormSelectNetworkIFace> m_ui;
};

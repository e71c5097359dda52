#pragma once

#include <QFrame>

#include <memory>

namespace Ui
{
class RackUnitItem;
}

// The "Empty Unit" placeholder of a free rack slot, the only kind of row a
// dragged device may be dropped on. GUI thread only.
class RackUnitItem : public QFrame
{
    Q_OBJECT

public:
    explicit RackUnitItem(QWidget* parent = nullptr);
    ~RackUnitItem() override;

private:
    std::unique_ptr<Ui::RackUnitItem> m_ui;
};

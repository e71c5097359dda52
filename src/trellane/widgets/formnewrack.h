#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class FormNewRack;
}

// The "Create new rack" dialog: the new rack's name and its number of
// units (1 to 99). Create accepts it; closing the window rejects it. GUI
// thread only.
class FormNewRack : public QDialog
{
    Q_OBJECT

public:
    FormNewRack(const QString& initialName, QWidget* parent = nullptr);
    ~FormNewRack() override;

    // As typed: not trimmed, may be empty.
    QString rackName() const;
    int unitsCount() const;

private:
    std::unique_ptr<Ui::FormNewRack> m_ui;
};

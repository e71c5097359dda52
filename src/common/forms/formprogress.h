#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class FormProgress;
}

// A small window-modal dialog with a busy bar, a message and a "Cancel"
// button; it does not close itself on cancel.
class FormProgress : public QDialog
{
    Q_OBJECT

public:
    explicit FormProgress(QWidget* parent = nullptr);
    ~FormProgress() override;

    void setMessage(const QString& message);

signals:
    void cancelOperation();

public slots:
    void onCancelClicked();

private:
    std::unique_ptr<Ui::FormProgress> m_ui;
};

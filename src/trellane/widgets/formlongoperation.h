#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class FormLongOperation;
}

// The busy dialog shown over the main window while the scene's settings
// are sent to the devices: the running operation's title above a busy bar,
// and below it how many devices the operation still waits for. It offers no
// way to stop the operation (the designed Cancel button stays hidden), and
// Escape or the window frame do not close it: the operation keeps running
// behind it. Its owner ends it by hiding or destroying it. GUI thread.
class FormLongOperation : public QDialog
{
    Q_OBJECT

public:
    explicit FormLongOperation(QWidget* parent = nullptr);
    ~FormLongOperation() override;

    void setTitle(const QString& title);
    QString title() const;
    // "Waiting for N devices"; nothing for 0.
    void setWaitingFor(int devices);
    QString waitingText() const;

public slots:
    // Ignored: only the owner ends the run.
    void reject() override;

private:
    std::unique_ptr<Ui::FormLongOperation> m_ui;
};

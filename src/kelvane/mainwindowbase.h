#pragma once

#include <QMainWindow>

class QPushButton;

// What the kernel and the preset's controllers reach of the main window: the
// parent of every dialog and message box, the two channel buttons a preset
// controller serves and the group boxes that receive the channel strips.
// The window itself (its actions and device state) lives above this layer.
class MainWindowBase : public QMainWindow
{
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;

    virtual QWidget* inputGroupBox() const = 0;
    virtual QWidget* outputGroupBox() const = 0;
    virtual QPushButton* routingButton() const = 0;
    virtual QPushButton* peqButton() const = 0;
    // Called by a preset controller whose preset has no routing node shown.
    virtual void disableRouting() = 0;
};

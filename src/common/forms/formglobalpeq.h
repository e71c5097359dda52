#pragma once

#include <QDialog>

#include <memory>

class QGridLayout;

namespace Ui
{
class FormGlobalPEQ;
}

// The parametric EQ of several channels at once: a tab per channel (a PEQ
// editor without its own Close button), a grid of per-channel controls
// below the tabs and a Close button. The owner creates and fills the pages
// and the controls.
class FormGlobalPEQ : public QDialog
{
    Q_OBJECT

public:
    explicit FormGlobalPEQ(QWidget* parent = nullptr);
    ~FormGlobalPEQ() override;

    QGridLayout* controlsLayout() const;
    // Adds the page as the last tab; returns its tab index.
    int addTab(QWidget* page, const QString& label);
    // The current tab, -1 when there is none.
    int currentTabIndex() const;

private:
    std::unique_ptr<Ui::FormGlobalPEQ> m_ui;
};

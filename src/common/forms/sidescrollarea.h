#pragma once

#include <QScrollArea>

// A scroll area for a band of controls that may be wider than its window:
// it scrolls sideways only and is always as tall as its contents with the
// scroll bar below them, so a window holding it never cuts a control off
// at the bottom and never needs to be wider than the screen. Set its
// contents in Designer (widgetResizable) or with setWidget; contents that
// change later are measured again. GUI thread.
class SideScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit SideScrollArea(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int fittingHeight() const;
};

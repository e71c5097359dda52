#include "common/forms/fittoscreen.h"
#include "tests/support/testprinters.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{
class FixedHintWidget : public QWidget
{
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override { return QSize(100, 100); }
};
} // namespace

TEST(FitToScreen, MovesLeftByTheOverflowOnly)
{
    QWidget parent;
    const QRect screen = QApplication::desktop()->screenGeometry(&parent);
    FixedHintWidget popup;
    popup.move(screen.right() - 50, screen.top() + 10);
    fitToScreen(&popup);
    EXPECT_EQ(popup.pos(), QPoint(screen.right() - 50 - 49, screen.top() + 10));

    popup.move(screen.left() + 10, screen.bottom() - 20);
    fitToScreen(&popup);
    EXPECT_EQ(popup.pos(), QPoint(screen.left() + 10, screen.bottom() - 99));

    popup.move(screen.left() + 10, screen.top() + 10);
    fitToScreen(&popup);
    EXPECT_EQ(popup.pos(), QPoint(screen.left() + 10, screen.top() + 10));
}

#pragma once

#include <QFrame>
#include <QPoint>

class QLabel;
class QLineEdit;

// The frame of a rack or a group on the scene. The user moves it by
// dragging an empty spot with the left button (a press on a child that
// takes mouse events is left to the child) and renames it by
// double-clicking its title label; the frame reports every move and resize
// and every new name, and draws a light border while it has the focus. It
// never changes its own title: its controller does, from nameChanged.
// GUI thread only.
class MovableFrame : public QFrame
{
    Q_OBJECT

public:
    explicit MovableFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MovableFrame() override;

    // The title label; it lets mouse presses through, so a press on the
    // title starts a move.
    void setNameLabel(QLabel* label);
    // The title label's text (nothing without a label).
    void setName(const QString& name);
    // Shows the name editor over the title label, holding its text; ending
    // the edit reports the name. Nothing without a label.
    void editName();

signals:
    void geometryChanged(QRect rect);
    // The text of the name editor when editing ended; may be empty.
    void nameChanged(QString name);

protected slots:
    void onEditingFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setFocusBorder(bool focused);

    QLabel* m_nameLabel = nullptr;
    // Made on the first double-click on the title, then only hidden.
    QLineEdit* m_nameEditor = nullptr;
    bool m_dragging = false;
    bool m_focusBorder = false;
    // Global mouse position minus the frame position at the press.
    QPoint m_dragOffset;
};

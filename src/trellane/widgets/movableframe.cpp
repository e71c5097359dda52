#include "trellane/widgets/movableframe.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor FOCUS_BORDER_COLOR(0xc8, 0xc8, 0xc8);
constexpr int FOCUS_BORDER_WIDTH = 2;
}  // namespace

MovableFrame::MovableFrame(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags)
{
    setFocusPolicy(Qt::ClickFocus);
}

MovableFrame::~MovableFrame() = default;

void MovableFrame::setNameLabel(QLabel* label)
{
    m_nameLabel = label;
    if (m_nameLabel)
        m_nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MovableFrame::setName(const QString& name)
{
    if (m_nameLabel)
        m_nameLabel->setText(name);
}

void MovableFrame::onEditingFinished()
{
    if (!m_nameEditor || m_nameEditor->isHidden())
        return;
    // Hidden first: hiding takes the focus away, which ends the editing a
    // second time.
    m_nameEditor->hide();
    emit nameChanged(m_nameEditor->text());
}

void MovableFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    QWidget* child = childAt(event->pos());
    if (child && child->isVisible() && !child->testAttribute(Qt::WA_TransparentForMouseEvents)) {
        QFrame::mousePressEvent(event);
        return;
    }
    // pos(), the point move() takes: for a top-level frame it includes the
    // window decoration that geometry() leaves out.
    m_dragOffset = event->globalPos() - pos();
    m_dragging = true;
    event->accept();
}

void MovableFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void MovableFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void MovableFrame::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_nameLabel || !m_nameLabel->geometry().contains(event->pos())) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    editName();
    event->accept();
}

void MovableFrame::editName()
{
    if (!m_nameLabel)
        return;
    if (!m_nameEditor) {
        m_nameEditor = new QLineEdit(this);
        m_nameEditor->setObjectName(QStringLiteral("editName"));
        connect(m_nameEditor, &QLineEdit::editingFinished, this, &MovableFrame::onEditingFinished);
    }
    m_nameEditor->setGeometry(m_nameLabel->geometry());
    m_nameEditor->setFont(m_nameLabel->font());
    m_nameEditor->setText(m_nameLabel->text());
    m_nameEditor->setFocusPolicy(Qt::StrongFocus);
    m_nameEditor->show();
    m_nameEditor->raise();
    m_nameEditor->setFocus();
}

void MovableFrame::setFocusBorder(bool focused)
{
    m_focusBorder = focused;
    update();
}

void MovableFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_focusBorder)
        return;
    // Drawn here, not by a style sheet: a style sheet on the frame would
    // style every widget of every row inside it, which makes a scene of
    // hundreds of devices several times slower to build and to paint.
    QPainter painter(this);
    const int half = FOCUS_BORDER_WIDTH / 2;
    painter.setPen(QPen(FOCUS_BORDER_COLOR, FOCUS_BORDER_WIDTH));
    painter.drawRect(rect().adjusted(half, half, -half, -half));
}

void MovableFrame::focusInEvent(QFocusEvent* event)
{
    setFocusBorder(true);
    QFrame::focusInEvent(event);
}

void MovableFrame::focusOutEvent(QFocusEvent* event)
{
    setFocusBorder(false);
    QFrame::focusOutEvent(event);
}

void MovableFrame::moveEvent(QMoveEvent* event)
{
    QFrame::moveEvent(event);
    emit geometryChanged(geometry());
}

void MovableFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    emit geometryChanged(geometry());
}

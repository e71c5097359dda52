/*
 * Assembles four validated line edits into one address entry and steers focus between them. The
 * frame filters each field's key presses. Some keys move focus at once, and the others queue
 * signalTextChanged. slotTextChanged can then inspect the field after the key took effect and move
 * on when an octet is complete. Every field edit also reports the joined text through
 * addressChanged.
 */
#include "trellane/widgets/ipctrl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>

#include <algorithm>

IPCtrl::IPCtrl(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The pattern accepts 0 to 255 without leading zeros: 0, 7, 42 and 255 pass, but 07 and 256 do
    // not.
    const QRegExp octet(QStringLiteral("^(0|[1-9]|[1-9][0-9]|1[0-9][0-9]|2([0-4][0-9]|5[0-5]))$"), Qt::CaseSensitive);
    for (int i = 0; i < octetCount; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            // A black dot on the white ground whatever the palette's text colour.
            dot->setStyleSheet(QStringLiteral("background: white; color: black"));
            layout->addWidget(dot, 0);
        }
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("octet%1").arg(i));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        QFont fixed = field->font();
        fixed.setStyleHint(QFont::Monospace);
        field->setFont(fixed);
        // Three digits and the edit's own margins, whatever the font.
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 6);
        field->setValidator(new QRegExpValidator(octet, field));
        field->installEventFilter(this);
        layout->addWidget(field, 1);
        // Each field's change reports the whole joined address, not only that field.
        connect(field, &QLineEdit::textChanged, this, [this] { emit addressChanged(text()); });
        m_fields[size_t(i)] = field;
    }
    // The designed width, unless the font needs more for four octets.
    setMaximumWidth(std::max(designedWidth, minimumSizeHint().width()));
    // Queued: the slot sees the field after the key has been applied.
    connect(this, &IPCtrl::signalTextChanged, this, &IPCtrl::slotTextChanged, Qt::QueuedConnection);
}

QString IPCtrl::text() const
{
    QString result;
    for (const QLineEdit* field : m_fields) {
        if (!result.isEmpty())
            result += QLatin1Char('.');
        result += field->text();
    }
    return result;
}

void IPCtrl::setText(const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // For example, "10.0.0" with three parts or "1.2.3.4.5" with five is ignored, and the fields
    // keep their text.
    if (parts.size() != octetCount)
        return;
    // Each field's setText can emit addressChanged, so one call may report up to four intermediate
    // addresses.
    for (int i = 0; i < octetCount; ++i)
        m_fields[size_t(i)]->setText(parts[i]);
}

int IPCtrl::fieldIndex(const QObject* object) const
{
    for (int i = 0; i < octetCount; ++i)
        if (m_fields[size_t(i)] == object)
            return i;
    return -1;
}

void IPCtrl::moveForward(int from)
{
    // The last field has no next one, so moving from index 3 does nothing.
    if (from < 0 || from >= octetCount - 1)
        return;
    QLineEdit* next = m_fields[size_t(from + 1)];
    next->setFocus(Qt::OtherFocusReason);
    next->setCursorPosition(0);
    // With the text selected, the next typed digit replaces the whole octet.
    next->selectAll();
}

void IPCtrl::moveBack(int from)
{
    if (from < 1 || from >= octetCount)
        return;
    QLineEdit* previous = m_fields[size_t(from - 1)];
    previous->setFocus(Qt::OtherFocusReason);
    previous->setCursorPosition(previous->text().size());
}

bool IPCtrl::eventFilter(QObject* object, QEvent* event)
{
    const int i = fieldIndex(object);
    if (i >= 0 && event->type() == QEvent::KeyPress) {
        // The key is never consumed: the field still receives it and its
        // validator decides whether it is typed.
        QLineEdit* field = m_fields[size_t(i)];
        const QString text = field->text();
        const bool atStart = field->cursorPosition() == 0;
        const bool atEnd = field->cursorPosition() == text.size();
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_0:
            // No octet may start with 0, so a 0 typed into an empty field or onto a lone 0 settles
            // the octet as 0 and moves on.
            if (text.isEmpty() || text == QLatin1String("0")) {
                field->setText(QStringLiteral("0"));
                moveForward(i);
            }
            emit signalTextChanged(field);
            break;
        case Qt::Key_Backspace:
            // An empty field, or a cursor at its start, has nothing to delete, so Backspace goes
            // to the previous field.
            if (text.isEmpty() || atStart)
                moveBack(i);
            break;
        case Qt::Key_Left:
            if (atStart)
                moveBack(i);
            break;
        case Qt::Key_Right:
            if (text.isEmpty() || atEnd)
                moveForward(i);
            break;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            // A dot or comma ends the octet wherever the cursor is.
            moveForward(i);
            break;
        default:
            // Digits and other edits are examined only after they land, through the queued
            // connection.
            emit signalTextChanged(field);
            break;
        }
    }
    return QFrame::eventFilter(object, event);
}

void IPCtrl::slotTextChanged(QLineEdit* pEdit)
{
    const int i = fieldIndex(pEdit);
    // The last field never advances, and an object that is not one of the fields is ignored.
    if (i < 0 || i >= octetCount - 1)
        return;
    const QString text = pEdit->text();
    // Typing 192 advances after the third digit, with the cursor at 3; editing inside a full
    // octet, with the cursor at 1 or 2, does not.
    if ((text.size() == 3 && pEdit->cursorPosition() == 3) || text == QLatin1String("0"))
        moveForward(i);
}

/*
 * Builds a framed column with a bold title label over one sunken label per line. setLines rebuilds
 * the row labels, and lines reads their texts back from the row layout.
 */
#include "trellane/widgets/sceneitemframe.h"

#include <QLabel>
#include <QVBoxLayout>

SceneItemFrame::SceneItemFrame(QWidget* parent) : QFrame(parent), m_title(new QLabel(this)), m_rows(new QVBoxLayout)
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(160);
    // Plain text, so a name containing markup characters shows exactly as typed.
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addLayout(m_rows);
    layout->addStretch();
}

void SceneItemFrame::setTitle(const QString& title)
{
    m_title->setText(title);
}

void SceneItemFrame::setLines(const QStringList& lines)
{
    // Takes each row item from the front and deletes both its label and the layout item, until the
    // row layout is empty.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& line : lines) {
        auto* label = new QLabel(line, this);
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_rows->addWidget(label);
    }
    // Resizes the frame to fit the new number of rows.
    adjustSize();
}

QString SceneItemFrame::title() const
{
    return m_title->text();
}

QStringList SceneItemFrame::lines() const
{
    QStringList texts;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(m_rows->itemAt(i)->widget()))
            texts << label->text();
    return texts;
}

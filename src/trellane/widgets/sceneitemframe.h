#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QVBoxLayout;

// A plain frame of a rack or a group on the scene: the object's name above
// one line per row (a rack's unit rows, a group's members). Texts are
// plain text. GUI thread.
class SceneItemFrame : public QFrame
{
    Q_OBJECT

public:
    explicit SceneItemFrame(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setLines(const QStringList& lines);
    QString title() const;
    QStringList lines() const;

private:
    QLabel* m_title;
    QVBoxLayout* m_rows;
};

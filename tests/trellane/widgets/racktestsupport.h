#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QString>

// A drag of that payload in that format, as another widget would send it:
// it enters the list, moves over the row and, when `drop` is set, is
// dropped there. Returns whether the list accepted the last move.
inline bool dragOverRow(QListWidget* list, int row, const QByteArray& payload, bool drop,
                        const QString& format = QStringLiteral("apptrln/device-info"))
{
    QMimeData data;
    data.setData(format, payload);
    QWidget* target = list->viewport();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    const bool accepted = move.isAccepted();
    if (drop) {
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }
    return accepted;
}

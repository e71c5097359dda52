#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QFile;
class QFileSystemWatcher;
class QShowEvent;

namespace Ui {
class FormViewLog;
}

// The "Log View" dialog: shows the program's log file and appends what is
// written to it while the dialog is open. It never takes more than the last
// TAIL_BYTES of the file at once, so it opens at once on a log of any size;
// a first line then says that the earlier text is in the file. It keeps
// following the log when the log is rotated (moved away and begun anew).
// GUI thread.
class FormViewLog : public QDialog
{
    Q_OBJECT

public:
    // About 6000 lines of log: the view fills with them in a few tens of
    // milliseconds, well inside the 100 ms a dialog may take to open.
    static constexpr qint64 TAIL_BYTES = 512 * 1024;

    FormViewLog(const QString& logPath, QWidget* parent = nullptr);
    ~FormViewLog() override;

    Ui::FormViewLog* form() const { return ui.get(); }

public slots:
    // Appends the bytes written since the last read as a new paragraph.
    void onFileChanged(QString filePath);
    // Picks up a log file that appeared in the folder (a rotated log's
    // successor, or a log that did not exist yet).
    void onFolderChanged();

protected:
    // Opens on the newest line: the view is scrolled to its end once it has
    // its size, and what is appended later keeps it there.
    void showEvent(QShowEvent* event) override;

private:
    // The text from the file's position to its end, at most its last
    // TAIL_BYTES.
    QString readToEnd(QFile& file) const;

    std::unique_ptr<Ui::FormViewLog> ui;
    QString m_logPath;
    qint64 m_readPosition = 0;
    QFileSystemWatcher* m_watcher = nullptr;
};

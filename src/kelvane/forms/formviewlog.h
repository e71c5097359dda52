#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QFileSystemWatcher;

namespace Ui {
class FormViewLog;
}

// The "Log View" dialog: shows the program's log file and appends what is
// written to it while the dialog is open. GUI thread.
class FormViewLog : public QDialog
{
    Q_OBJECT

public:
    FormViewLog(const QString& logPath, QWidget* parent = nullptr);
    ~FormViewLog() override;

    Ui::FormViewLog* form() const { return ui.get(); }

public slots:
    // Appends the bytes written since the last read as a new paragraph.
    void onFileChanged(QString filePath);

private:
    std::unique_ptr<Ui::FormViewLog> ui;
    QString m_logPath;
    qint64 m_readPosition = 0;
    QFileSystemWatcher* m_watcher = nullptr;
};

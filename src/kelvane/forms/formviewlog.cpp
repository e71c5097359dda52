#include "kelvane/forms/formviewlog.h"

#include "ui_formviewlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScrollBar>
#include <QTextCursor>

namespace {
// The text up to the first zero byte, as Latin-1. The line break that ends
// the last line is dropped: the view starts each batch on a line of its own.
QString textUpToNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    QByteArray text = nul >= 0 ? bytes.left(nul) : bytes;
    if (text.endsWith('\n'))
        text.chop(1);
    return QString::fromLatin1(text);
}
}  // namespace

FormViewLog::FormViewLog(const QString& logPath, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::FormViewLog>()), m_logPath(logPath)
{
    ui->setupUi(this);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FormViewLog::onFileChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FormViewLog::onFolderChanged);
    if (m_logPath.isEmpty())
        return;  // no log file was opened
    QFile file(m_logPath);
    if (file.open(QIODevice::ReadOnly)) {
        ui->plainLog->setPlainText(readToEnd(file));
        m_readPosition = file.size();
    }
    m_watcher->addPath(m_logPath);
    m_watcher->addPath(QFileInfo(m_logPath).absolutePath());
}

FormViewLog::~FormViewLog() = default;

void FormViewLog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->plainLog->moveCursor(QTextCursor::End);
    QScrollBar* bar = ui->plainLog->verticalScrollBar();
    bar->setValue(bar->maximum());
}

QString FormViewLog::readToEnd(QFile& file) const
{
    const qint64 end = file.size();
    if (file.pos() >= end)
        return QString();
    if (end - file.pos() <= TAIL_BYTES)
        return textUpToNul(file.readAll());
    // Starts on a whole line: the rest of the line before the tail is
    // skipped (nothing when the tail begins a line).
    file.seek(end - TAIL_BYTES - 1);
    file.readLine();
    return tr("The earlier part of the log is not shown here; it is in the file %1")
               .arg(QDir::toNativeSeparators(m_logPath)) +
           QLatin1Char('\n') + textUpToNul(file.read(end - file.pos()));
}

void FormViewLog::onFileChanged(QString filePath)
{
    // The watcher lets go of a file that was moved or removed: a file at the
    // path now is a new one (the log was rotated) and is read from its
    // start. While there is none, the folder's change brings it.
    if (!m_watcher->files().contains(filePath)) {
        m_readPosition = 0;
        m_watcher->addPath(filePath);
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_readPosition))
        return;
    ui->plainLog->appendPlainText(readToEnd(file));
    m_readPosition = file.size();
}

void FormViewLog::onFolderChanged()
{
    if (!m_watcher->files().contains(m_logPath) && QFileInfo::exists(m_logPath))
        onFileChanged(m_logPath);
}

#include "kelvane/forms/formviewlog.h"

#include "ui_formviewlog.h"

#include <QFile>
#include <QFileSystemWatcher>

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
    QFile file(m_logPath);
    if (file.open(QIODevice::ReadOnly)) {
        ui->plainLog->setPlainText(textUpToNul(file.readAll()));
        m_readPosition = file.size();
    }
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FormViewLog::onFileChanged);
    m_watcher->addPath(m_logPath);
}

FormViewLog::~FormViewLog() = default;

void FormViewLog::onFileChanged(QString filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_readPosition))
        return;
    ui->plainLog->appendPlainText(textUpToNul(file.readAll()));
    m_readPosition = file.size();
}

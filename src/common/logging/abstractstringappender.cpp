/*
 * Expands a format string into one log line by scanning it left to right for %{name} placeholders.
 * The format is read once per record under its own lock, so a setFormat from another thread takes
 * effect with the next record. Unknown or unclosed placeholders are copied into the output as
 * written.
 */
#include "common/logging/abstractstringappender.h"

#include <QThread>

namespace
{
const QString defaultFormat = QStringLiteral(
    "%{time}{dd-MM-yyyy HH:mm:ss.zzz} [%{type}] <%{function}> %{message}\n");

// Keeps only what follows the last slash or backslash, so "src/a/b.cpp" gives "b.cpp". A null file
// gives an empty name.
QString shortFileName(const char* file)
{
    const QString path = QString::fromUtf8(file ? file : "");
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash >= 0 ? path.mid(slash + 1) : path;
}
} // namespace

AbstractStringAppender::AbstractStringAppender() : m_format(defaultFormat) {}

QString AbstractStringAppender::format() const
{
    std::lock_guard<std::mutex> locker(m_formatLock);
    return m_format;
}

void AbstractStringAppender::setFormat(const QString& format)
{
    std::lock_guard<std::mutex> locker(m_formatLock);
    m_format = format;
}

QString AbstractStringAppender::formattedString(const QDateTime& time, Logger::LogLevel level,
                                                const char* file, int line, const char* function,
                                                const QString& message) const
{
    const QString fmt = format();
    QString result;
    result.reserve(fmt.size() + message.size() + 64);
    int i = 0;
    while (i < fmt.size()) {
        const int start = fmt.indexOf(QLatin1String("%{"), i);
        if (start < 0) {
            result += fmt.midRef(i);
            break;
        }
        result += fmt.midRef(i, start - i);
        // An opening "%{" with no closing brace is copied literally, together with the rest of the
        // format.
        const int end = fmt.indexOf(QLatin1Char('}'), start + 2);
        if (end < 0) {
            result += fmt.midRef(start);
            break;
        }
        const QString name = fmt.mid(start + 2, end - start - 2);
        i = end + 1;
        if (name == QLatin1String("time")) {
            QString timeFormat = QStringLiteral("HH:mm:ss.zzz");
            // An optional "{...}" directly after %{time} is taken as a QDateTime format; without
            // it the time is shown as HH:mm:ss.zzz. If its closing brace is missing, i stays at
            // the "{", and the brace and the text after it are copied as plain text.
            if (i < fmt.size() && fmt.at(i) == QLatin1Char('{')) {
                const int close = fmt.indexOf(QLatin1Char('}'), i + 1);
                if (close > i) {
                    timeFormat = fmt.mid(i + 1, close - i - 1);
                    i = close + 1;
                }
            }
            result += time.toString(timeFormat);
        } else if (name == QLatin1String("threadid")) {
            result += QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
        } else if (name == QLatin1String("type")) {
            result += Logger::levelToString(level);
        } else if (name == QLatin1String("Type")) {
            // Gives just the first letter in upper case, e.g. "W" for Warning.
            result += Logger::levelToString(level).left(1).toUpper();
        } else if (name == QLatin1String("file")) {
            result += shortFileName(file);
        } else if (name == QLatin1String("line")) {
            result += QString::number(line);
        } else if (name == QLatin1String("function")) {
            result += QString::fromUtf8(function ? function : "");
        } else if (name == QLatin1String("message")) {
            result += message;
        } else {
            // An unknown name such as %{foo} is copied unchanged, braces included.
            result += fmt.midRef(start, end - start + 1);
        }
    }
    return result;
}

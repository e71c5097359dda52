#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <type_traits>

// Records the signals of a form as text lines in the order they came, so a
// test can compare a whole sequence at once.
class SignalRecorder
{
public:
    template <typename Sender, typename... Args>
    void watch(Sender* sender, void (Sender::*signal)(Args...), const QString& name)
    {
        QObject::connect(sender, signal, [this, name](Args... args) {
            QStringList parts;
            (parts << ... << text(args));
            m_lines << name + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
        });
    }
    QStringList lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString text(int v) { return QString::number(v); }
    static QString text(unsigned v) { return QString::number(v); }
    static QString text(float v) { return QString::number(double(v), 'g', 9); }
    static QString text(double v) { return QString::number(v, 'g', 9); }
    template <typename E, typename = std::enable_if_t<std::is_enum<E>::value>>
    static QString text(E v)
    {
        return QString::number(int(v));
    }

    QStringList m_lines;
};

#pragma once

#include <QFrame>
#include <QString>

#include <array>

class QLineEdit;

// An IPv4 address entry: four octet fields (0 to 255, no leading zeros)
// with dots between them. Typing moves through the fields by itself: after
// three digits or a single 0, and on a dot, a comma or Right at the end;
// Backspace or Left at the start of a field goes back. GUI thread only.
class IPCtrl : public QFrame
{
    Q_OBJECT

public:
    static constexpr int octetCount = 4;
    // The widest the entry grows, unless its font needs more for four
    // three-digit octets.
    static constexpr int designedWidth = 120;

    explicit IPCtrl(QWidget* parent = nullptr);

    // The fields joined: a dot before each field's text once the text so
    // far is not empty (1, empty, 3, 4 give "1..3.4"). Not checked.
    QString text() const;
    // Fills the fields from a text of exactly four dot-separated parts
    // (empty parts allowed, not checked); any other text changes nothing.
    void setText(const QString& address);

    bool eventFilter(QObject* object, QEvent* event) override;

signals:
    // A key went to the field; delivered queued, after the key took effect.
    void signalTextChanged(QLineEdit* pEdit);
    // Any field's text changed, by typing or by setText.
    void addressChanged(const QString& text);

public slots:
    void slotTextChanged(QLineEdit* pEdit);

private:
    int fieldIndex(const QObject* object) const;
    void moveForward(int from);
    void moveBack(int from);

    std::array<QLineEdit*, octetCount> m_fields{};
};

#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include <memory>

namespace Ui
{
class FormIPEditor;
}

// The "Enter IP Address" dialog. OK is enabled only while the fields hold a
// dotted IPv4 address in its canonical form, so an accepted dialog always
// gives one. GUI thread only.
class FormIPEditor : public QDialog
{
    Q_OBJECT

public:
    // The smallest size the dialog takes.
    static constexpr QSize designedSize{243, 105};

    FormIPEditor(const QString& address, QWidget* parent = nullptr);
    ~FormIPEditor() override;

    // The address the fields hold; read it only after the dialog was
    // accepted.
    QString address() const;

private slots:
    void onAddressChanged(const QString& text);

private:
    std::unique_ptr<Ui::FormIPEditor> m_ui;
};

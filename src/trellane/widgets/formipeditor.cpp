#include "trellane/widgets/formipeditor.h"

#include "trellane/models/dottedipv4.h"
#include "ui_formipeditor.h"

#include <QPushButton>

FormIPEditor::FormIPEditor(const QString& address, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FormIPEditor>())
{
    m_ui->setupUi(this);
    // Not resizable, as designed; the designed size unless the platform's
    // font needs more room for the label and the address.
    setFixedSize(sizeHint().expandedTo(designedSize));
    connect(m_ui->frame, &IPCtrl::addressChanged, this, &FormIPEditor::onAddressChanged);
    m_ui->frame->setText(address);
    onAddressChanged(m_ui->frame->text());
}

FormIPEditor::~FormIPEditor() = default;

QString FormIPEditor::address() const
{
    return m_ui->frame->text();
}

void FormIPEditor::onAddressChanged(const QString& text)
{
    // The device is reached and its replies matched by this text, so only
    // the canonical spelling is taken.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(tl::isDottedIPv4(text));
}

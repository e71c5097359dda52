/*
 * Builds the service dialog's form, creates its firmware-update controller and routes the
 * controller's signals to slots that drive the progress bar, fill the two hex boxes or warn.
 * Button clicks read the hexadecimal address field and the decimal size field and pass them to the
 * controller; a download first asks for a package path. The file prompt and the warning box are
 * held as replaceable functions, so the dialog's flow can run without modal boxes.
 */
#include "kelvane/forms/formconfig.h"

#include "kelvane/controllers/ctrfirmwareupdate.h"
#include "ui_formconfig.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

using kl::controllers::CtrFirmwareUpdate;

FormConfig::FormConfig(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FormConfig>()), m_askFile([](QWidget* parent) {
          return QFileDialog::getOpenFileName(parent, tr("Select firmware file to update"), QString(),
                                              tr("Firmware files (*.zip)"));
      }),
      m_warn([](QWidget* parent, const QString& text) {
          QMessageBox::warning(parent, QApplication::applicationName(), text, QMessageBox::Ok);
      })
{
    m_ui->setupUi(this);
    m_ui->editAddrFrom->setText(QStringLiteral("000A0000"));
    // A number of bytes, so that what the field shows is what is read: any
    // other text would read as 0 bytes.
    m_ui->editSize->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
    m_controller = std::make_shared<CtrFirmwareUpdate>(this);

    // Auto connections: a signal emitted off the GUI thread is queued, and its slot runs on the
    // GUI thread, where the form may be touched.
    connect(m_controller.get(), &CtrFirmwareUpdate::downloadStarted, this, &FormConfig::onDownloadStarted);
    connect(m_controller.get(), &CtrFirmwareUpdate::downloadFinished, this, &FormConfig::onDownloadFinished);
    connect(m_controller.get(), &CtrFirmwareUpdate::downloadProgress, this, &FormConfig::onDownloadProgress);
    connect(m_controller.get(), &CtrFirmwareUpdate::downloadError, this, &FormConfig::onDownloadError);
    connect(m_controller.get(), &CtrFirmwareUpdate::fpgaDownloaded, this, &FormConfig::onFpgaDownloaded);
    // Both kinds of read land in one slot and one text box.
    connect(m_controller.get(), &CtrFirmwareUpdate::flashReaded, this, &FormConfig::onFlashOrFpgaReaded);
    connect(m_controller.get(), &CtrFirmwareUpdate::fpgaReaded, this, &FormConfig::onFlashOrFpgaReaded);

    connect(m_ui->buttonDownloadFirmware, &QPushButton::clicked, this, &FormConfig::onDownloadFirmware);
    connect(m_ui->buttonUpgradeFirmware, &QPushButton::clicked, this, &FormConfig::onUpgradeFirmware);
    connect(m_ui->buttonReadFlash, &QPushButton::clicked, this, &FormConfig::onReadFlashClicked);
    connect(m_ui->buttonReadFpga, &QPushButton::clicked, this, &FormConfig::onReadFpgaClicked);
}

FormConfig::~FormConfig()
{
    m_ui.reset();
    // Ends a running download (its current image is abandoned) and joins
    // its worker before the dialog goes.
    m_controller.reset();
}

void FormConfig::setFileAsker(FileAsker asker)
{
    m_askFile = std::move(asker);
}

void FormConfig::setWarner(Warner warner)
{
    m_warn = std::move(warner);
}

CtrFirmwareUpdate* FormConfig::firmwareUpdate() const
{
    return m_controller.get();
}

void FormConfig::onDownloadFirmware()
{
    // An empty path is a cancelled prompt, so nothing is sent.
    const QString path = m_askFile(this);
    if (!path.isEmpty())
        m_controller->doDownload(path);
}

void FormConfig::onUpgradeFirmware()
{
    m_controller->doUpgrade();
}

void FormConfig::onDownloadStarted()
{
    // A range of 0 to 0 makes the bar a busy indicator until the first progress signal sets a real
    // range.
    m_ui->progressUpdate->setRange(0, 0);
    m_ui->progressUpdate->setValue(0);
}

void FormConfig::onDownloadFinished()
{
    m_ui->progressUpdate->setValue(0);
}

void FormConfig::onDownloadProgress(int current, int total)
{
    // Example: current 3 and total 12 show the bar a quarter full.
    m_ui->progressUpdate->setRange(0, total);
    m_ui->progressUpdate->setValue(current);
}

void FormConfig::onDownloadError(QString msg)
{
    m_ui->progressUpdate->setValue(0);
    m_warn(this, msg);
}

void FormConfig::onFpgaDownloaded(QByteArray data)
{
    // Each byte becomes two upper-case hex digits; for example, the bytes 0x0a and 0xff show as
    // 0AFF.
    m_ui->plainSource->setPlainText(QString::fromLatin1(data.toHex().toUpper()));
}

uint32_t FormConfig::sourceAddress() const
{
    bool ok = false;
    // Example: the default 000A0000 gives 0xA0000 (655360), and text with a non-hex character
    // gives 0.
    const uint32_t address = m_ui->editAddrFrom->text().toUInt(&ok, 16);
    return ok ? address : 0;
}

uint32_t FormConfig::sizeToRead() const
{
    bool ok = false;
    // The validator lets through at most nine typed digits, which fit in 32 bits; empty text fails
    // to parse and reads as 0.
    const uint32_t size = m_ui->editSize->text().toUInt(&ok, 10);
    return ok ? size : 0;
}

void FormConfig::onReadFlashClicked()
{
    m_controller->readFlash(sourceAddress(), sizeToRead());
}

void FormConfig::onReadFpgaClicked()
{
    m_controller->readFpga(sourceAddress(), sizeToRead());
}

void FormConfig::onFlashOrFpgaReaded(QByteArray data)
{
    m_ui->plainFpga->setPlainText(QString::fromLatin1(data.toHex().toUpper()));
    // An empty box alone would look as if nothing had happened.
    if (data.isEmpty())
        m_warn(this, tr("The device returned no data for this read: the address lies beyond its memory, or the "
                        "size is 0."));
}

// This slot has no connect call here: setupUi joins it by its name to the clicked signal of a
// child named btnChipErase.
void FormConfig::on_btnChipErase_clicked()
{
    m_controller->eraseChip();
}

#include "kelvane/forms/formconfig.h"

#include "kelvane/controllers/ctrfirmwareupdate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

class Ui_FormConfig
{
public:
    QVBoxLayout* verticalLayout;
    QTabWidget* tabWidget;
    QWidget* tab;
    QPushButton* buttonDownloadFirmware;
    QProgressBar* progressUpdate;
    QPushButton* btnChipErase;
    QPushButton* buttonUpgradeFirmware;
    QLineEdit* editAddrFrom;
    QLineEdit* editSize;
    QPushButton* buttonReadFlash;
    QPushButton* buttonReadFpga;
    QPlainTextEdit* plainSource;
    QPlainTextEdit* plainFpga;
    QWidget* tab_2;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("FormConfig"));
        dialog->resize(954, 549);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        tabWidget = new QTabWidget(dialog);
        tabWidget->setObjectName(QString::fromUtf8("tabWidget"));
        tab = new QWidget();
        tab->setObjectName(QString::fromUtf8("tab"));

        buttonDownloadFirmware = new QPushButton(tab);
        buttonDownloadFirmware->setObjectName(QString::fromUtf8("buttonDownloadFirmware"));
        buttonDownloadFirmware->setGeometry(QRect(10, 10, 111, 31));
        progressUpdate = new QProgressBar(tab);
        progressUpdate->setObjectName(QString::fromUtf8("progressUpdate"));
        progressUpdate->setGeometry(QRect(130, 20, 411, 23));
        progressUpdate->setValue(0);
        btnChipErase = new QPushButton(tab);
        btnChipErase->setObjectName(QString::fromUtf8("btnChipErase"));
        btnChipErase->setGeometry(QRect(850, 20, 75, 23));
        buttonUpgradeFirmware = new QPushButton(tab);
        buttonUpgradeFirmware->setObjectName(QString::fromUtf8("buttonUpgradeFirmware"));
        buttonUpgradeFirmware->setGeometry(QRect(10, 60, 111, 31));
        editAddrFrom = new QLineEdit(tab);
        editAddrFrom->setObjectName(QString::fromUtf8("editAddrFrom"));
        editAddrFrom->setGeometry(QRect(430, 110, 113, 20));
        editSize = new QLineEdit(tab);
        editSize->setObjectName(QString::fromUtf8("editSize"));
        editSize->setGeometry(QRect(550, 110, 113, 20));
        buttonReadFlash = new QPushButton(tab);
        buttonReadFlash->setObjectName(QString::fromUtf8("buttonReadFlash"));
        buttonReadFlash->setGeometry(QRect(670, 110, 75, 23));
        buttonReadFpga = new QPushButton(tab);
        buttonReadFpga->setObjectName(QString::fromUtf8("buttonReadFpga"));
        buttonReadFpga->setGeometry(QRect(760, 110, 75, 23));
        QFont font;
        font.setFamily(QString::fromUtf8("Courier New"));
        font.setPointSize(10);
        plainSource = new QPlainTextEdit(tab);
        plainSource->setObjectName(QString::fromUtf8("plainSource"));
        plainSource->setGeometry(QRect(10, 140, 411, 351));
        plainSource->setFont(font);
        plainFpga = new QPlainTextEdit(tab);
        plainFpga->setObjectName(QString::fromUtf8("plainFpga"));
        plainFpga->setGeometry(QRect(430, 140, 411, 351));
        plainFpga->setFont(font);
        tabWidget->addTab(tab, QString());

        tab_2 = new QWidget();
        tab_2->setObjectName(QString::fromUtf8("tab_2"));
        tabWidget->addTab(tab_2, QString());
        verticalLayout->addWidget(tabWidget);

        retranslateUi(dialog);
        tabWidget->setCurrentIndex(0);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("FormConfig", "Configuration", nullptr));
        buttonDownloadFirmware->setText(
            QCoreApplication::translate("FormConfig", "Download Firmware", nullptr));
        btnChipErase->setText(QCoreApplication::translate("FormConfig", "Erase Flash", nullptr));
        buttonUpgradeFirmware->setText(QCoreApplication::translate("FormConfig", "Upgrade", nullptr));
        editAddrFrom->setInputMask(QCoreApplication::translate("FormConfig", "\\0\\xHHHHHHHH", nullptr));
        editAddrFrom->setPlaceholderText(
            QCoreApplication::translate("FormConfig", "Source address", nullptr));
        editSize->setPlaceholderText(QCoreApplication::translate("FormConfig", "Size to read", nullptr));
        buttonReadFlash->setText(QCoreApplication::translate("FormConfig", "Read flash", nullptr));
        buttonReadFpga->setText(QCoreApplication::translate("FormConfig", "Read FPGA", nullptr));
        tabWidget->setTabText(tabWidget->indexOf(tab),
                              QCoreApplication::translate("FormConfig", "Firmware", nullptr));
        tabWidget->setTabText(tabWidget->indexOf(tab_2),
                              QCoreApplication::translate("FormConfig", "Common", nullptr));
    }
};

namespace Ui
{
class FormConfig : public Ui_FormConfig
{
};
} // namespace Ui

using kl::controllers::CtrFirmwareUpdate;

FormConfig::FormConfig(QWidget* parent)
    : QDialog(parent), ui(new Ui::FormConfig), askFile([](QWidget* parent) {
          return QFileDialog::getOpenFileName(parent, tr("Select firmware file to update"), QString(),
                                              tr("Firmware files (*.zip)"));
      }),
      warn([](QWidget* parent, const QString& text) {
          QMessageBox::warning(parent, QApplication::applicationName(), text, QMessageBox::Ok);
      })
{
    ui->setupUi(this);
    ui->editAddrFrom->setText(QStringLiteral("000A0000"));
    controller = std::make_shared<CtrFirmwareUpdate>(this);

    connect(controller.get(), &CtrFirmwareUpdate::downloadStarted, this, &FormConfig::onDownloadStarted);
    connect(controller.get(), &CtrFirmwareUpdate::downloadFinished, this, &FormConfig::onDownloadFinished);
    connect(controller.get(), &CtrFirmwareUpdate::downloadProgress, this, &FormConfig::onDownloadProgress);
    connect(controller.get(), &CtrFirmwareUpdate::downloadError, this, &FormConfig::onDownloadError);
    connect(controller.get(), &CtrFirmwareUpdate::fpgaDownloaded, this, &FormConfig::onFpgaDownloaded);
    connect(controller.get(), &CtrFirmwareUpdate::flashReaded, this, &FormConfig::onFlashOrFpgaReaded);
    connect(controller.get(), &CtrFirmwareUpdate::fpgaReaded, this, &FormConfig::onFlashOrFpgaReaded);

    connect(ui->buttonDownloadFirmware, &QPushButton::clicked, this, &FormConfig::onDownloadFirmware);
    connect(ui->buttonUpgradeFirmware, &QPushButton::clicked, this, &FormConfig::onUpgradeFirmware);
    connect(ui->buttonReadFlash, &QPushButton::clicked, this, &FormConfig::onReadFlashClicked);
    connect(ui->buttonReadFpga, &QPushButton::clicked, this, &FormConfig::onReadFpgaClicked);
}

FormConfig::~FormConfig()
{
    delete ui;
    // Ends a running download (its current image is abandoned) and joins
    // its worker before the dialog goes.
    controller.reset();
}

void FormConfig::setFileAsker(FileAsker asker)
{
    askFile = std::move(asker);
}

void FormConfig::setWarner(Warner warner)
{
    warn = std::move(warner);
}

CtrFirmwareUpdate* FormConfig::firmwareUpdate() const
{
    return controller.get();
}

void FormConfig::onDownloadFirmware()
{
    const QString path = askFile(this);
    if (!path.isEmpty())
        controller->doDownload(path);
}

void FormConfig::onUpgradeFirmware()
{
    controller->doUpgrade();
}

void FormConfig::onDownloadStarted()
{
    ui->progressUpdate->setRange(0, 0);
    ui->progressUpdate->setValue(0);
}

void FormConfig::onDownloadFinished()
{
    ui->progressUpdate->setValue(0);
}

void FormConfig::onDownloadProgress(int current, int total)
{
    ui->progressUpdate->setRange(0, total);
    ui->progressUpdate->setValue(current);
}

void FormConfig::onDownloadError(QString msg)
{
    ui->progressUpdate->setValue(0);
    warn(this, msg);
}

void FormConfig::onFpgaDownloaded(QByteArray data)
{
    ui->plainSource->setPlainText(QString::fromLatin1(data.toHex().toUpper()));
}

uint32_t FormConfig::sourceAddress() const
{
    bool ok = false;
    const uint32_t address = ui->editAddrFrom->text().toUInt(&ok, 16);
    return ok ? address : 0;
}

uint32_t FormConfig::sizeToRead() const
{
    bool ok = false;
    const uint32_t size = ui->editSize->text().toUInt(&ok, 10);
    return ok ? size : 0;
}

void FormConfig::onReadFlashClicked()
{
    controller->readFlash(sourceAddress(), sizeToRead());
}

void FormConfig::onReadFpgaClicked()
{
    controller->readFpga(sourceAddress(), sizeToRead());
}

void FormConfig::onFlashOrFpgaReaded(QByteArray data)
{
    ui->plainFpga->setPlainText(QString::fromLatin1(data.toHex().toUpper()));
}

void FormConfig::on_btnChipErase_clicked()
{
    controller->eraseChip();
}

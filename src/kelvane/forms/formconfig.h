#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui
{
class FormConfig;
}

namespace kl::controllers {
class CtrFirmwareUpdate;
}

// The service dialog: sends a firmware package to the connected device,
// starts the upgrade, erases the flash chip and shows ranges of flash or
// FPGA memory as hexadecimal text.
class FormConfig : public QDialog
{
    Q_OBJECT

public:
    // Asks for the package file; returns the path, empty on cancel.
    using FileAsker = std::function<QString(QWidget* parent)>;
    // Shows a warning to the user.
    using Warner = std::function<void(QWidget* parent, const QString& text)>;

    explicit FormConfig(QWidget* parent = nullptr);
    ~FormConfig() override;

    // Tests put their own prompts in place of the modal boxes.
    void setFileAsker(FileAsker asker);
    void setWarner(Warner warner);
    kl::controllers::CtrFirmwareUpdate* firmwareUpdate() const;

private slots:
    void onDownloadFirmware();
    void onUpgradeFirmware();
    void onDownloadStarted();
    void onDownloadFinished();
    void onDownloadProgress(int current, int total);
    void onDownloadError(QString msg);
    void onFpgaDownloaded(QByteArray data);
    void onReadFlashClicked();
    void onReadFpgaClicked();
    void onFlashOrFpgaReaded(QByteArray data);
    void on_btnChipErase_clicked();

private:
    // The address field as an unsigned 32-bit hexadecimal number, 0 when it
    // does not parse.
    uint32_t sourceAddress() const;
    uint32_t sizeToRead() const;

    std::unique_ptr<Ui::FormConfig> m_ui;
    std::shared_ptr<kl::controllers::CtrFirmwareUpdate> m_controller;
    FileAsker m_askFile;
    Warner m_warn;
};

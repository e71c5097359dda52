#include "kelvane/mainwindow.h"

#include "common/forms/qprogressindicator.h"
#include "common/logging/logger.h"
#include "common/models/appsettings.h"
#include "common/models/modelpreset.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/controllers/controllerpreset.h"
#include "kelvane/forms/formconfig.h"
#include "kelvane/forms/formviewlog.h"
#include "kelvane/kernel.h"
#include "kelvane/parts/presetdownloader.h"
#include "kelvane/voxtrel.h"

#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <exception>

namespace {
const QString geometryGroup = QStringLiteral("main_wnd");
constexpr unsigned DEVICE_COMMAND_PORT = 13104;
constexpr int PRESET_NAME_MAX_LENGTH = 63;
constexpr int STATE_ERROR_BIT = 31;
constexpr int STATE_OVERLOAD_BIT = 30;

bool bitSet(int mask, int bit)
{
    return (static_cast<unsigned>(mask) >> bit) & 1u;
}
}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : MainWindowBase(parent), ui(new Ui::MainWindow),
      m_askOpenFile([](QWidget* owner, const QString& title, const QString& path, const QString& filter) {
          return QFileDialog::getOpenFileName(owner, title, path, filter);
      }),
      m_askSaveFile([](QWidget* owner, const QString& title, const QString& path, const QString& filter) {
          return QFileDialog::getSaveFileName(owner, title, path, filter);
      })
{
    // The images live in this static library: registered before the form
    // uses them.
    Q_INIT_RESOURCE(voxtrel);
    ui->setupUi(this);
    // Neither is in a menu or tool bar: added to the window so that their
    // shortcuts work wherever the focus is.
    addAction(ui->actionConfig);
    addAction(ui->actionShowLog);

    buildBusyOverlay();

    m_redIcon = QIcon(QStringLiteral(":/power-red.png"));
    m_greenIcon = QIcon(QStringLiteral(":/power-green.png"));

    ui->labelOverload->hide();
    ui->editPresetName->setMaxLength(PRESET_NAME_MAX_LENGTH);
    connect(ui->editPresetName, &QLineEdit::textChanged, this, &MainWindow::onPresetNameChanged);

    ui->buttonStore->setDefaultAction(ui->actionSaveToIndex);
    ui->buttonLoad->setDefaultAction(ui->actionLoadFromIndex);
    ui->buttonErase->setDefaultAction(ui->actionEraseIndex);
    ui->buttonMakeLib->setDefaultAction(ui->actionMakeLib);

    connect(ui->actionScanDevices, &QAction::triggered, this, &MainWindow::onActionScanDevices);
    connect(ui->actionOpenPreset, &QAction::triggered, this, &MainWindow::onActionOpenPreset);
    connect(ui->actionSavePreset, &QAction::triggered, this, &MainWindow::onActionSavePreset);
    connect(ui->actionUploadPreset, &QAction::triggered, this, &MainWindow::onActionUploadPreset);
    connect(ui->actionDownloadPreset, &QAction::triggered, this, &MainWindow::onActionDownloadPreset);
    connect(ui->actionRefreshPresetsList, &QAction::triggered, this, &MainWindow::onActionRefreshPresetsList);
    connect(ui->actionLoadFromIndex, &QAction::triggered, this, &MainWindow::onActionLoadFromIndex);
    connect(ui->actionSaveToIndex, &QAction::triggered, this, &MainWindow::onActionSaveToIndex);
    connect(ui->actionEraseIndex, &QAction::triggered, this, &MainWindow::onActionEraseFlash);
    connect(ui->actionMakeLib, &QAction::triggered, this, &MainWindow::onActionMakeLib);
    connect(ui->actionConfig, &QAction::triggered, this, &MainWindow::onActionConfig);
    connect(ui->actionShowLog, &QAction::triggered, this, &MainWindow::onActionShowLog);

    connect(ui->buttonPower, &QPushButton::clicked, this, &MainWindow::onPowerClicked);
    connect(ui->buttonRefreshPresetsList, &QPushButton::clicked, this, &MainWindow::onActionRefreshPresetsList);
    connect(ui->buttonIdentify, &QPushButton::clicked, this, &MainWindow::onIdentifyDevice);
    connect(ui->buttonSetIP, &QPushButton::clicked, this, &MainWindow::onChangeIPAddr);

    kl::Kernel::createDeviceState();
    if (const auto poller = kl::Kernel::deviceState()) {
        connect(poller.get(), &kl::controllers::ControllerDeviceState::presetList, this, &MainWindow::onPresetsList);
        connect(poller.get(), &kl::controllers::ControllerDeviceState::stateChanged, this,
                &MainWindow::onDeviceStateChanged);
        // A change of the device's reset status is shown to the user.
        connect(poller.get(), &kl::controllers::ControllerDeviceState::debugPowerChanged, this,
                &MainWindow::onDebugPowerChanged);
    }

    connect(this, &MainWindow::signalStopProgress, this, &MainWindow::stopProgress);
    m_downloadTimeout.setParent(this);
    m_downloadTimeout.setObjectName(QStringLiteral("downloadTimeout"));
    m_downloadTimeout.setSingleShot(true);
    m_downloadTimeout.setInterval(DOWNLOAD_TIMEOUT_MS);
    connect(&m_downloadTimeout, &QTimer::timeout, this, &MainWindow::onDownloadTimedOut);
    connect(ui->listPresets, &QListWidget::customContextMenuRequested, this, &MainWindow::onPresetsListContextMenu);

    onDeviceStateChanged(0);
    updateState();

    restoreGeometry(AppSettings::instance().windowGeometry(geometryGroup, saveGeometry()));
}

MainWindow::~MainWindow()
{
    AppSettings::instance().setWindowGeometry(geometryGroup, saveGeometry());
    delete ui;
    // Waits for a running upload thread.
    m_downloader.reset();
}

void MainWindow::buildBusyOverlay()
{
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("busyOverlay"));
    auto* layout = new QHBoxLayout(m_overlay);
    auto* spinner = new QProgressIndicator(m_overlay);
    spinner->setColor(Qt::white);
    spinner->startAnimation();
    layout->addWidget(spinner);
    m_overlay->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 80);"));
    m_overlay->hide();
}

void MainWindow::setOpenFileAsker(FileAsker asker)
{
    m_askOpenFile = std::move(asker);
}

void MainWindow::setSaveFileAsker(FileAsker asker)
{
    m_askSaveFile = std::move(asker);
}

void MainWindow::setScannerDialogRunner(kl::controllers::ControllerDevicesScanner::DialogRunner runner)
{
    m_scannerDialogRunner = std::move(runner);
}

QWidget* MainWindow::inputGroupBox() const
{
    return ui->groupBoxInput;
}

QWidget* MainWindow::outputGroupBox() const
{
    return ui->groupBoxOutput;
}

QPushButton* MainWindow::routingButton() const
{
    return ui->buttonRouting;
}

QPushButton* MainWindow::peqButton() const
{
    return ui->buttonPEQ;
}

void MainWindow::disableRouting()
{
    ui->buttonRouting->setEnabled(false);
}

void MainWindow::updateState()
{
    const auto preset = kl::Kernel::currentPreset();
    const bool open = preset != nullptr;
    const bool connected = kl::Kernel::deviceComm() != nullptr;

    ui->actionSavePreset->setEnabled(open);
    ui->actionUploadPreset->setEnabled(connected);
    ui->actionDownloadPreset->setEnabled(connected && open);
    ui->dockPresetManager->setEnabled(connected);
    ui->buttonPEQ->setEnabled(open);
    ui->buttonRouting->setEnabled(open && preset->hasRouting());
    ui->actionScanDevices->setEnabled(true);
    ui->actionOpenPreset->setEnabled(true);

    ui->dockPresetManager->setWindowTitle(open ? tr("Device manager : ") + kl::Kernel::deviceTypeName()
                                               : tr("Device manager"));
}

void MainWindow::refreshPresetName()
{
    const QSignalBlocker blocker(ui->editPresetName);
    const auto preset = kl::Kernel::currentPreset();
    ui->editPresetName->setText(preset ? preset->presetName() : QString());
}

void MainWindow::onPresetNameChanged(QString text)
{
    if (const auto preset = kl::Kernel::currentPreset())
        preset->setPresetName(text);
}

void MainWindow::onDeviceStateChanged(int stateMask)
{
    if (!kl::Kernel::deviceComm()) {
        ui->labelState->setText(tr("Not connected"));
        return;
    }
    const int s = stateMask & 0xF;
    if (s == 0) {
        ui->labelState->setText(tr("Unpowered"));
        ui->buttonPower->setIcon(m_redIcon);
    } else if (s >= 14) {
        ui->labelState->setText(tr("Ready"));
        ui->buttonPower->setIcon(m_greenIcon);
    } else if (s >= 8) {
        ui->labelState->setText(tr("Started"));
    } else if (s >= 4) {
        ui->labelState->setText(tr("Loaded"));
    } else if (s >= 2) {
        ui->labelState->setText(tr("Powered"));
    }
    if (bitSet(stateMask, STATE_ERROR_BIT))
        ui->labelState->setText(tr("ERROR"));
    ui->labelOverload->setVisible(bitSet(stateMask, STATE_OVERLOAD_BIT));
}

void MainWindow::onDebugPowerChanged(uint prev, uint curr)
{
    kl::Kernel::showWarning(QStringLiteral("Power state changed: was %1 now %2").arg(prev).arg(curr));
}

void MainWindow::onActionScanDevices()
{
    QString address;
    int type = 0;
    try {
        kl::controllers::ControllerDevicesScanner scanner(this);
        if (m_scannerDialogRunner)
            scanner.setDialogRunner(m_scannerDialogRunner);
        if (!scanner.selectDevice())
            return;
        address = scanner.selectedDeviceIp();
        type = scanner.selectedDeviceType();
    } catch (const std::exception& e) {
        LOG_ERROR() << "Device scan failed:" << QString::fromLocal8Bit(e.what());
        kl::Kernel::showWarning(tr("Failed to scan for devices: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    if (address.isEmpty())
        return;

    if (!kl::Kernel::connectToDevice(type, address, DEVICE_COMMAND_PORT)) {
        updateState();
        onDeviceStateChanged(0);
        kl::Kernel::showWarning(tr("Failed to connect to the device at %1").arg(address));
        return;
    }
    ui->lineEditIPAddr->setText(address);
    updateState();
}

void MainWindow::onActionOpenPreset()
{
    const QString path = m_askOpenFile(this, tr("Select preset file to open"),
                                       AppSettings::instance().workingFolder(),
                                       tr("Preset files (*.vxpr *.klp)"));
    if (path.isEmpty())
        return;

    const bool connected = kl::Kernel::deviceComm() != nullptr;
    if (connected) {
        const int presetType = kl::Kernel::preloadPreset(path);
        if (presetType != kl::Kernel::deviceType()) {
            kl::Kernel::showWarning(tr("You are trying to load incompatible preset type!\n\n") +
                                    tr("Device connected is: ") + kl::Kernel::deviceTypeName() +
                                    tr("\nDevice of preset is: ") +
                                    kl::models::ModelPreset::deviceTypeName(presetType));
            return;
        }
    }

    const bool loaded = kl::Kernel::loadPresetFromFile(path);
    refreshPresetName();
    updateState();
    if (!loaded) {
        kl::Kernel::showWarning(tr("Failed to open the preset file %1.\nIt is damaged, of another kind or "
                                   "sealed with another pass phrase; the open preset is kept.")
                                    .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (connected)
        onActionDownloadPreset();
}

void MainWindow::onActionSavePreset()
{
    const auto preset = kl::Kernel::currentPreset();
    if (!preset)
        return;
    // A preset name may hold path separators; they must not pick the folder.
    QString name = preset->presetName();
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString proposed = QDir(AppSettings::instance().workingFolder()).filePath(name);
    const QString path =
        m_askSaveFile(this, tr("Select file to save preset"), proposed, tr("Preset files (*.vxpr)"));
    if (path.isEmpty())
        return;
    if (!kl::Kernel::savePreset(path))
        kl::Kernel::showWarning(tr("Failed to save the preset to %1; the previous file is unchanged.")
                                    .arg(QDir::toNativeSeparators(path)));
    AppSettings::instance().setWorkingFolder(QFileInfo(path).absolutePath());
}

void MainWindow::onActionUploadPreset()
{
    m_downloadTimeout.stop();
    m_downloader = std::make_shared<kl::parts::PresetDownloader>();
    connect(m_downloader.get(), &kl::parts::PresetDownloader::uploadStarted, this,
            &MainWindow::onPresetUploadStarted);
    connect(m_downloader.get(), &kl::parts::PresetDownloader::uploadFinished, this,
            &MainWindow::onPresetUploadFinished);
    connect(m_downloader.get(), &kl::parts::PresetDownloader::uploadError, this, &MainWindow::onPresetUploadError);
    if (!m_downloader->uploadPreset()) {
        m_downloader.reset();
        kl::Kernel::showWarning(tr("Failed to upload preset from the device"));
    }
}

void MainWindow::onPresetUploadStarted()
{
    if (fromHeldDownloader())
        m_overlay->show();
}

void MainWindow::onPresetUploadFinished()
{
    if (!fromHeldDownloader())
        return;
    m_overlay->hide();
    const bool loaded = kl::Kernel::loadPresetFromMemory(m_downloader->data());
    updateState();
    refreshPresetName();
    if (!loaded)
        kl::Kernel::showWarning(tr("The preset read from the device could not be opened"));
}

void MainWindow::onPresetUploadError(QString msg)
{
    if (!fromHeldDownloader())
        return;
    m_overlay->hide();
    kl::Kernel::showWarning(msg);
}

void MainWindow::onActionDownloadPreset()
{
    QByteArray bytes;
    if (!kl::Kernel::savePreset(bytes))
        return;
    m_downloadTimeout.stop();
    m_downloader = std::make_shared<kl::parts::PresetDownloader>();
    connect(m_downloader.get(), &kl::parts::PresetDownloader::downloadStarted, this,
            &MainWindow::onPresetDownloadStarted);
    connect(m_downloader.get(), &kl::parts::PresetDownloader::downloadFinished, this,
            &MainWindow::onPresetDownloadFinished);
    if (!m_downloader->downloadPreset(bytes, true)) {
        m_downloader.reset();
        kl::Kernel::showWarning(tr("Failed to download preset to the device"));
        return;
    }
    m_downloadTimeout.start();
}

void MainWindow::onDownloadTimedOut()
{
    // The downloader stops answering the device's requests when it goes.
    m_downloader.reset();
    stopProgress();
    kl::Kernel::showWarning(tr("Failed to download preset to the device"));
}

void MainWindow::onPresetDownloadStarted()
{
    if (fromHeldDownloader())
        m_overlay->show();
}

void MainWindow::onPresetDownloadFinished()
{
    if (!fromHeldDownloader())
        return;
    m_downloadTimeout.stop();
    stopProgress();
}

bool MainWindow::fromHeldDownloader() const
{
    return m_downloader && sender() == m_downloader.get();
}

void MainWindow::onPresetsList(QStringList list, int current)
{
    ui->listPresets->clear();
    for (int i = 0; i < list.size(); ++i)
        ui->listPresets->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(list.at(i)));
    ui->listPresets->setCurrentRow(current);
    onActionUploadPreset();
}

void MainWindow::onPowerClicked()
{
    // Power, identify and the preset-list read go through the device-state
    // poller, whose commands are not built yet.
}

void MainWindow::onIdentifyDevice()
{
}

void MainWindow::onActionRefreshPresetsList()
{
}

void MainWindow::onChangeIPAddr()
{
    // Device actions still to come: changing the IP address, the memory
    // indices and the flash read.
}

void MainWindow::onActionLoadFromIndex()
{
}

void MainWindow::onActionSaveToIndex()
{
}

void MainWindow::onActionEraseFlash()
{
}

void MainWindow::onActionMakeLib()
{
}

void MainWindow::onActionConfig()
{
    FormConfig dialog(this);
    dialog.exec();
}

void MainWindow::onActionShowLog()
{
    FormViewLog viewer(kl::logPath(), this);
    viewer.exec();
}

void MainWindow::stopProgress()
{
    m_overlay->hide();
}

void MainWindow::onPresetsListContextMenu(QPoint pos)
{
    if (!ui->listPresets->itemAt(pos))
        return;
    QMenu menu;
    menu.addAction(QStringLiteral("Lock preset"), this, &MainWindow::onLockPreset);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cancel"));
    menu.exec(ui->listPresets->mapToGlobal(pos));
}

void MainWindow::onLockPreset()
{
    qDebug() << "Lock preset";
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    MainWindowBase::resizeEvent(event);
    m_overlay->resize(event->size());
}

#include "kelvane/mainwindow.h"

#include "common/forms/qprogressindicator.h"
#include "common/forms/savefilepath.h"
#include "common/forms/userprompts.h"
#include "common/logging/logger.h"
#include "common/models/appsettings.h"
#include "common/models/modelpreset.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/controllers/controllerpreset.h"
#include "kelvane/forms/formconfig.h"
#include "common/models/presetrecords.h"
#include "common/parts/commanddatapacket.h"
#include "common/parts/commandexecutor.h"
#include "common/parts/commandsetip.h"
#include "common/parts/commandsetparameter.h"
#include "common/parts/commandsimplepacket.h"
#include "common/parts/packetheader.h"
#include "kelvane/forms/formviewlog.h"
#include "kelvane/ipv4address.h"
#include "kelvane/kernel.h"
#include "kelvane/parts/binaryuploadernew.h"
#include "kelvane/parts/presetdownloader.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "kelvane/voxtrel.h"

#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <thread>

namespace {
const QString geometryGroup = QStringLiteral("main_wnd");
// Room left for the desktop's frame around the window where it is thinner
// or not known yet (before the window is first shown).
constexpr int WINDOW_FRAME_WIDTH = 8;
constexpr int PRESET_NAME_MAX_LENGTH = 63;
// A stored preset's name slot on the device.
constexpr int PRESET_NAME_SLOT_BYTES = 64;
constexpr int STATE_ERROR_BIT = 31;
constexpr int STATE_OVERLOAD_BIT = 30;
constexpr int STATE_TEMPERATURE_ALARMS = 0x60;
// Waits of the exchanges with the device: periods and their length in ms.
constexpr int LOAD_WAIT_COUNT = 10;
constexpr int LOAD_WAIT_MS = 200;
constexpr int COMMAND_WAIT_COUNT = 10;
constexpr int COMMAND_WAIT_MS = 100;
constexpr int FLASH_LIBRARY_SIZE = 0x40000;
constexpr std::chrono::seconds IP_CHANGE_PAUSE{1};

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
    // shortcuts work wherever the focus is. X desktops take Ctrl+Alt+Fn for
    // switching consoles, so each also answers to Ctrl+Shift+Fn.
    ui->actionConfig->setShortcuts({ui->actionConfig->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12)});
    ui->actionShowLog->setShortcuts({ui->actionShowLog->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2)});
    addAction(ui->actionConfig);
    addAction(ui->actionShowLog);
    // The strips scroll up and down, so that a preset with more channels
    // never makes the window taller; the area stays as wide as they need,
    // as far as the screen beside the dock allows.
    ui->stripsContents->installEventFilter(this);
    ui->dockPresetManager->installEventFilter(this);
    fitStripsWidth();

    buildBusyOverlay();

    m_redIcon = QIcon(QStringLiteral(":/power-red.png"));
    m_greenIcon = QIcon(QStringLiteral(":/power-green.png"));
    m_noAnswerIcon = QIcon(m_greenIcon.pixmap(ui->buttonPower->iconSize(), QIcon::Disabled));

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
        connect(poller.get(), &kl::controllers::ControllerDeviceState::deviceNotAnswering, this,
                &MainWindow::onDeviceNotAnswering);
        connect(poller.get(), &kl::controllers::ControllerDeviceState::answersAgainAfterEdits, this,
                &MainWindow::onAnswersAgainAfterEdits);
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
    connect(ui->listPresets, &QListWidget::itemSelectionChanged, this, &MainWindow::updateIndexActions);
    connect(ui->listPresets, &QListWidget::currentRowChanged, this, &MainWindow::updateIndexActions);

    onDeviceStateChanged(0);
    updateState();

    restoreGeometry(AppSettings::instance().windowGeometry(geometryGroup, saveGeometry()));
}

MainWindow::~MainWindow()
{
    AppSettings::instance().setWindowGeometry(geometryGroup, saveGeometry());
    ui->stripsContents->removeEventFilter(this);
    ui->dockPresetManager->removeEventFilter(this);
    delete ui;
    // Waits for a running upload thread.
    releaseDownloader();
}

void MainWindow::fitStripsWidth()
{
    QScrollArea* area = ui->scrollAreaStrips;
    const int needed = ui->stripsContents->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width() +
                       2 * area->frameWidth();
    // As wide as the strips need, as far as the screen leaves room beside
    // the dock, the margins and the window's frame; wider strips scroll
    // sideways. Measured from those parts, not from the window's own
    // minimum, which lags behind until its layout has run.
    const QMargins margins = ui->centralWidget->layout()->contentsMargins();
    int beside = margins.left() + margins.right();
    QDockWidget* dock = ui->dockPresetManager;
    if (!dock->isFloating() && dock->isVisibleTo(this))
        beside += dock->minimumSizeHint().width() + style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const int frame = std::max(frameGeometry().width() - width(), WINDOW_FRAME_WIDTH);
    const int room = screen()->availableGeometry().width() - frame - beside;
    area->setHorizontalScrollBarPolicy(needed > room ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setMinimumWidth(std::max(std::min(needed, room), area->minimumSizeHint().width()));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Strips added or removed while the window is shown post a layout
    // request; strips placed before it is shown are measured when it shows.
    // A change of the dock changes the room the strips have.
    if ((watched == ui->stripsContents || watched == ui->dockPresetManager) &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        fitStripsWidth();
    return MainWindowBase::eventFilter(watched, event);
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
    updateIndexActions();
}

int MainWindow::selectedIndex() const
{
    const QListWidgetItem* current = ui->listPresets->currentItem();
    return current && current->isSelected() ? ui->listPresets->currentRow() : -1;
}

void MainWindow::updateIndexActions()
{
    // Load and Store act on the selected current row, Erase on every
    // selected row: without one they would name no index.
    const bool connected = kl::Kernel::deviceComm() != nullptr;
    const bool open = kl::Kernel::currentPreset() != nullptr;
    const bool selected = selectedIndex() >= 0;
    ui->actionLoadFromIndex->setEnabled(connected && selected);
    ui->actionSaveToIndex->setEnabled(connected && selected && open);
    ui->actionEraseIndex->setEnabled(connected && !ui->listPresets->selectedItems().isEmpty());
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
    if (m_showingNoAnswer) {
        m_showingNoAnswer = false;
        ui->labelState->setText(m_coveredStateText);
        ui->buttonPower->setIcon(m_coveredPowerIcon);
    }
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
    // The alarm label: overload, or the device's temperature alarm.
    const int alarms = stateMask & STATE_TEMPERATURE_ALARMS;
    if (bitSet(stateMask, STATE_OVERLOAD_BIT))
        ui->labelOverload->setText(tr("Overload"));
    else if (alarms)
        ui->labelOverload->setText(kl::controllers::ControllerDeviceState::stateToString(alarms));
    ui->labelOverload->setVisible(bitSet(stateMask, STATE_OVERLOAD_BIT) || alarms);
}

void MainWindow::onDeviceNotAnswering()
{
    // Queued: the device may have been let go of meanwhile.
    if (m_showingNoAnswer || !kl::Kernel::deviceComm())
        return;
    m_showingNoAnswer = true;
    m_coveredStateText = ui->labelState->text();
    m_coveredPowerIcon = ui->buttonPower->icon();
    ui->labelState->setText(tr("No answer"));
    ui->buttonPower->setIcon(m_noAnswerIcon);
    ui->labelOverload->hide();
}

void MainWindow::onAnswersAgainAfterEdits()
{
    const auto poller = kl::Kernel::deviceState();
    if (!poller)
        return;
    // Queued: none when another preset was opened, or another device or
    // none connected, meanwhile.
    const std::optional<kl::controllers::ControllerDeviceState::AnnouncedEdits> announced = poller->announcedEdits();
    if (!announced)
        return;
    const std::size_t count = announced->count;
    LOG_WARNING() << "Changes the device may have missed while it did not answer:" << count;
    enum Choice { SendAgain, ReadBack };
    const QString missed = count == 1
                               ? tr("The device did not answer for a while: a change made meanwhile may not have "
                                    "reached it.\n\nSend it to the device again, or read back the preset the device "
                                    "runs (the change is then dropped from the editor)?")
                               : tr("The device did not answer for a while: %1 changes made meanwhile may not have "
                                    "reached it.\n\nSend them to the device again, or read back the preset the "
                                    "device runs (the changes are then dropped from the editor)?")
                                     .arg(count);
    const int choice = UserPrompts::askChoice(this, missed, {tr("Send again"), tr("Read back")}, ReadBack);
    // The question ran an event loop: an upload may have replaced the
    // preset, or another device been connected, meanwhile. The edits are
    // then neither the editor's nor the device's, and nothing is sent or
    // read back.
    const std::vector<kl::controllers::UnconfirmedEdits::Edit> edits = poller->settleAnnouncedEdits(announced->ticket);
    if (edits.empty()) {
        LOG_INFO() << "The changes were dropped with their preset or device while the question was open";
        return;
    }
    if (choice == SendAgain) {
        LOG_INFO() << "Changes sent again:" << edits.size();
        for (const auto& edit : edits)
            kl::Kernel::sendParameter(CommandSetParameter(edit.address, edit.valueBits));
        return;
    }
    LOG_INFO() << "The device's running preset is read back";
    onActionUploadPreset();
}

void MainWindow::onDebugPowerChanged(uint prev, uint curr)
{
    // One box at a time: a change while it is open replaces its text, so
    // that a device whose status word keeps changing cannot stack boxes.
    const QString text = QStringLiteral("Power state changed: was %1 now %2").arg(prev).arg(curr);
    if (m_powerWarning && m_powerWarning->isVisible())
        m_powerWarning->setText(text);
    else
        m_powerWarning = UserPrompts::openWarning(this, text);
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
    // The list arrives through onPresetsList, which starts the upload of
    // the device's running preset.
    if (const auto poller = kl::Kernel::deviceState())
        poller->loadPresetListFromDevice();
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

    const auto warnUnreadable = [&path] {
        kl::Kernel::showWarning(tr("Failed to open the preset file %1.\nIt is damaged, of another kind or "
                                   "sealed with another pass phrase; the open preset is kept.")
                                    .arg(QDir::toNativeSeparators(path)));
    };
    const bool connected = kl::Kernel::deviceComm() != nullptr;
    if (connected) {
        // Decoded first: only a file that decodes has a device type to
        // compare, so an unreadable one is told as such, connected or not.
        const int presetType = kl::Kernel::preloadPreset(path);
        if (presetType < 0) {
            warnUnreadable();
            return;
        }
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
        warnUnreadable();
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
    // Without its extension the file would not be listed when opening.
    const QString path = SaveFilePath::confirmed(
        this, m_askSaveFile(this, tr("Select file to save preset"), proposed, tr("Preset files (*.vxpr)")),
        {QStringLiteral("vxpr"), QStringLiteral("klp")});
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
    holdNewDownloader();
    connectHeld(&kl::parts::PresetDownloader::uploadStarted, &MainWindow::onPresetUploadStarted);
    connectHeld(&kl::parts::PresetDownloader::uploadFinished, &MainWindow::onPresetUploadFinished);
    connectHeld(&kl::parts::PresetDownloader::uploadError, &MainWindow::onPresetUploadError);
    if (!m_downloader->uploadPreset()) {
        releaseDownloader();
        kl::Kernel::showWarning(tr("Failed to upload preset from the device"));
    }
}

void MainWindow::onPresetUploadStarted()
{
    m_overlay->show();
}

void MainWindow::onPresetUploadFinished()
{
    if (!m_downloader)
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
    m_overlay->hide();
    kl::Kernel::showWarning(msg);
}

void MainWindow::onActionDownloadPreset()
{
    QByteArray bytes;
    if (!kl::Kernel::savePreset(bytes))
        return;
    m_downloadTimeout.stop();
    holdNewDownloader();
    connectHeld(&kl::parts::PresetDownloader::downloadStarted, &MainWindow::onPresetDownloadStarted);
    connectHeld(&kl::parts::PresetDownloader::downloadFinished, &MainWindow::onPresetDownloadFinished);
    if (!m_downloader->downloadPreset(bytes, true)) {
        releaseDownloader();
        kl::Kernel::showWarning(tr("Failed to download preset to the device"));
        return;
    }
    m_downloadTimeout.start();
}

void MainWindow::onDownloadTimedOut()
{
    // The downloader stops answering the device's requests when it goes.
    releaseDownloader();
    stopProgress();
    kl::Kernel::showWarning(tr("Failed to download preset to the device"));
}

void MainWindow::onPresetDownloadStarted()
{
    m_overlay->show();
}

void MainWindow::onPresetDownloadFinished()
{
    m_downloadTimeout.stop();
    stopProgress();
}

void MainWindow::holdNewDownloader()
{
    // The new one is made before the old one goes, then the old one's
    // signals still queued are told apart by the generation.
    auto downloader = std::make_shared<kl::parts::PresetDownloader>();
    ++m_downloaderGeneration;
    m_downloader = std::move(downloader);
}

void MainWindow::releaseDownloader()
{
    ++m_downloaderGeneration;
    m_downloader.reset();
}

template <typename... Args>
void MainWindow::connectHeld(void (kl::parts::PresetDownloader::*signal)(Args...), void (MainWindow::*slot)(Args...))
{
    // Compared by generation, not by sender(): a queued signal of a
    // downloader that is gone carries its freed address, which a later
    // downloader may have been given.
    const quint64 generation = m_downloaderGeneration;
    connect(m_downloader.get(), signal, this, [this, generation, slot](Args... args) {
        if (generation == m_downloaderGeneration && m_downloader)
            (this->*slot)(args...);
    });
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
    if (const auto poller = kl::Kernel::deviceState())
        poller->onPowerClicked();
}

void MainWindow::onIdentifyDevice()
{
    if (const auto poller = kl::Kernel::deviceState())
        poller->onIdentifyDevice();
}

void MainWindow::onActionRefreshPresetsList()
{
    if (const auto poller = kl::Kernel::deviceState())
        poller->loadPresetListFromDevice();
}

bool MainWindow::executeOnDevice(const CommandBase& command, bool assignId, int waitCount, int waitMs,
                                 std::vector<std::string> extraSenders)
{
    const std::shared_ptr<kl::parts::UdpDeviceComm> comm = kl::Kernel::deviceComm();
    if (!comm)
        return false;
    kl::parts::CommandExecutor executor(command, assignId, waitCount, waitMs);
    // Only the device may answer; anyone else on the network could send an
    // acknowledgement with a guessed request id.
    extraSenders.push_back(comm->deviceAddress());
    executor.setAcceptedSenders(std::move(extraSenders));
    return executor.execute(comm.get(), comm->udpServer());
}

void MainWindow::onChangeIPAddr()
{
    if (kl::Kernel::askQuestion(tr("Are you sure you want to change an IP address of the device?")) !=
        QMessageBox::Yes)
        return;
    // The input mask fills unused digit places with blanks.
    const QString text = ui->lineEditIPAddr->text().remove(QLatin1Char(' '));
    uint32_t address = 0;
    try {
        address = ipv4FromString(text);
    } catch (const boost::system::system_error& e) {
        LOG_ERROR() << "Invalid IP address" << text << QString::fromLocal8Bit(e.what());
        kl::Kernel::showWarning(tr("%1 is not a valid IPv4 address").arg(text));
        return;
    }
    if (!isUnicastDeviceAddress(address, kl::Kernel::networkInterface()->netmask)) {
        LOG_ERROR() << "Refused device IP address" << text;
        kl::Kernel::showWarning(tr("%1 cannot be the address of a device").arg(text));
        return;
    }
    // The device answers from its old address or already from the new one.
    const CommandSetIP command(address);
    const std::string newAddress = boost::asio::ip::address_v4(address).to_string();
    if (!executeOnDevice(command, false, COMMAND_WAIT_COUNT, COMMAND_WAIT_MS, {newAddress})) {
        LOG_ERROR() << "Failed to change device IP address";
        return;
    }
    // The device needs a moment to take its new address.
    std::this_thread::sleep_for(IP_CHANGE_PAUSE);
    const QString connectTo = QString::fromStdString(newAddress);
    if (!kl::Kernel::connectToDevice(kl::Kernel::deviceType(), connectTo, DEVICE_COMMAND_PORT)) {
        updateState();
        onDeviceStateChanged(0);
        kl::Kernel::showWarning(tr("Failed to connect to the device at %1").arg(connectTo));
        return;
    }
    ui->lineEditIPAddr->setText(connectTo);
    updateState();
}

void MainWindow::onActionLoadFromIndex()
{
    const int index = selectedIndex();
    if (!kl::Kernel::deviceComm() || index < 0)
        return;
    const CommandSimplePacket command(SYS_COMMAND_LOAD_PRESET, static_cast<uint32_t>(index));
    if (!executeOnDevice(command, true, LOAD_WAIT_COUNT, LOAD_WAIT_MS)) {
        LOG_ERROR() << QStringLiteral("Failed to load preset from index %1").arg(index);
        return;
    }
    onActionUploadPreset();
}

bool MainWindow::downloadPresetBeforeStore()
{
    QByteArray bytes;
    if (!kl::Kernel::savePreset(bytes))
        return false;
    m_downloadTimeout.stop();
    // No window slot listens to this one: the wait below tells the end.
    holdNewDownloader();
    m_downloader->downloadPreset(bytes, false);
    if (m_downloader->isDownloadComplete())
        return true;
    // Stops answering the device and ends the pause of the poller.
    releaseDownloader();
    return false;
}

void MainWindow::onActionSaveToIndex()
{
    const int index = selectedIndex();
    if (!kl::Kernel::deviceComm() || index < 0)
        return;
    // Storing keeps what the device runs: only a preset it has pulled whole
    // may be stored.
    if (!downloadPresetBeforeStore()) {
        kl::Kernel::showWarning(tr("Failed to download preset to the device; nothing was stored"));
        return;
    }
    // The name fills at most its slot, cut on a character boundary.
    char slot[PRESET_NAME_SLOT_BYTES];
    storeFixedText(slot, PRESET_NAME_SLOT_BYTES, ui->editPresetName->text().toUtf8(), PRESET_NAME_SLOT_BYTES);
    const QByteArray name(slot, static_cast<int>(qstrnlen(slot, PRESET_NAME_SLOT_BYTES)));
    const CommandDataPacket command(SYS_COMMAND_STORE_PRESET, static_cast<uint32_t>(index), name);
    if (!executeOnDevice(command, true, COMMAND_WAIT_COUNT, COMMAND_WAIT_MS))
        LOG_ERROR() << QStringLiteral("Failed to store preset to index %1").arg(index);
    onActionRefreshPresetsList();
}

void MainWindow::onActionEraseFlash()
{
    const QList<QListWidgetItem*> selected = ui->listPresets->selectedItems();
    if (!kl::Kernel::deviceComm() || selected.isEmpty())
        return;
    if (kl::Kernel::askQuestion(tr("WARNING: %1 selected preset(s) will be erased!\nAre you sure you want to proceed?")
                                    .arg(selected.size())) != QMessageBox::Yes)
        return;
    m_overlay->show();
    QList<int> rows;
    for (const QListWidgetItem* item : selected)
        rows.append(ui->listPresets->row(item));
    for (const int row : rows) {
        const CommandSimplePacket command(SYS_COMMAND_ERASE_PRESET, static_cast<uint32_t>(row));
        if (!executeOnDevice(command, true, COMMAND_WAIT_COUNT, COMMAND_WAIT_MS)) {
            const QString message = QStringLiteral("Failed to erase preset of index %1").arg(row);
            LOG_ERROR() << message;
            kl::Kernel::showWarning(message);
        }
    }
    onActionRefreshPresetsList();
    emit signalStopProgress();
}

void MainWindow::onActionMakeLib()
{
    // The requester may go at once: its reply handler keeps what it needs.
    kl::parts::BinaryUploaderNew requester(SYS_COMMAND_READ_FLASH, kl::Kernel::deviceComm());
    requester.uploadData(0, FLASH_LIBRARY_SIZE);
}

void MainWindow::onActionConfig()
{
    FormConfig dialog(this);
    kl::Kernel::runDialog(dialog);
}

void MainWindow::onActionShowLog()
{
    FormViewLog viewer(kl::logPath(), this);
    kl::Kernel::runDialog(viewer);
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

QMenu* MainWindow::createPopupMenu()
{
    return nullptr;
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

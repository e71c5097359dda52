#pragma once

#include "kelvane/controllers/controllerdevicesscanner.h"
#include "kelvane/mainwindowbase.h"

#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CommandBase;
class QMenu;
class QMessageBox;

namespace Ui {
class MainWindow;
}

namespace kl::parts {
class PresetDownloader;
}

// The one top-level window of voxtrel: the channel strips of the open
// preset (placed by the preset controller), the Routing and Parametric EQ
// buttons, the preset-file and transfer actions and the "Device manager"
// dock with the connected device's state and stored presets. Everything
// here runs on the GUI thread; the rest of the program is reached through
// kl::Kernel. Creating the window makes the kernel create the device-state
// poller.
class MainWindow : public MainWindowBase
{
    Q_OBJECT

public:
    // Asks for a file (title, proposed path or folder, filter); returns the
    // path, empty on cancel. Tests put their own in place of the dialogs.
    static constexpr int DOWNLOAD_TIMEOUT_MS = 10000;

    using FileAsker =
        std::function<QString(QWidget* parent, const QString& title, const QString& path, const QString& filter)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void setOpenFileAsker(FileAsker asker);
    void setSaveFileAsker(FileAsker asker);
    void setScannerDialogRunner(kl::controllers::ControllerDevicesScanner::DialogRunner runner);

    // Enabled states and the dock title from the kernel's connection and
    // open preset.
    void updateState();
    // Shows the open preset's name without that counting as an edit.
    void refreshPresetName();

    QWidget* inputGroupBox() const override;
    QWidget* outputGroupBox() const override;
    QPushButton* routingButton() const override;
    QPushButton* peqButton() const override;
    void disableRouting() override;

    QWidget* busyOverlay() const { return m_overlay; }

    // None: the menu a right click on the tool bar or the dock's title
    // would open offers to hide the tool bar, with no way to bring it back,
    // and the dock, which cannot be closed.
    QMenu* createPopupMenu() override;

signals:
    void signalStopProgress();

public slots:
    void onActionScanDevices();
    void onActionOpenPreset();
    void onActionSavePreset();
    void onActionUploadPreset();
    void onActionDownloadPreset();
    void onPowerClicked();
    void onDeviceStateChanged(int stateMask);
    // The connected device stopped answering: the dock says so, with the
    // power icon neither green nor red, until its next state arrives.
    void onDeviceNotAnswering();
    // The device answers again, and edits sent before or during its
    // silence may not have reached it: one question, whatever their number,
    // whether to send them again (the latest value of each) or to read back
    // the preset the device runs. Escape reads back. Edits whose preset or
    // device was replaced while the question was open are neither sent nor
    // read back.
    void onAnswersAgainAfterEdits();
    void onActionRefreshPresetsList();
    void onActionLoadFromIndex();
    void onActionSaveToIndex();
    void onActionEraseFlash();
    void onActionMakeLib();
    void onActionConfig();
    void onActionShowLog();
    void onPresetUploadStarted();
    void onPresetUploadFinished();
    void onPresetUploadError(QString msg);
    void onPresetDownloadStarted();
    void onPresetDownloadFinished();
    void onPresetNameChanged(QString text);
    void onPresetsList(QStringList list, int current);
    void onIdentifyDevice();
    void onChangeIPAddr();
    void stopProgress();
    void onDebugPowerChanged(uint prev, uint curr);
    void onPresetsListContextMenu(QPoint pos);
    void onLockPreset();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Keeps the strips' scroll area as wide as the strips and a vertical
    // scroll bar, so it scrolls up and down only, unless the window would
    // then be wider than its screen: then it is as wide as the screen
    // leaves and scrolls sideways too.
    void fitStripsWidth();
    // Replacing and releasing the held downloader. Its signals reach the
    // slot given to connectHeld only while it is the one held: a replaced
    // downloader's queued signals arrive late and are ignored.
    void holdNewDownloader();
    void releaseDownloader();
    template <typename... Args>
    void connectHeld(void (kl::parts::PresetDownloader::*signal)(Args...), void (MainWindow::*slot)(Args...));
    void buildBusyOverlay();
    // The current row of the presets list when it is selected, else -1.
    int selectedIndex() const;
    void updateIndexActions();
    // Sends the command through an executor on the connected device and
    // waits for its answer from the device's address (or one of
    // extraSenders); blocks the GUI thread for at most waitCount * waitMs.
    bool executeOnDevice(const CommandBase& command, bool assignId, int waitCount, int waitMs,
                         std::vector<std::string> extraSenders = {});
    // Downloads the open preset and waits for the device to pull it; true
    // only when it was pulled whole.
    bool downloadPresetBeforeStore();

    void onDownloadTimedOut();

    Ui::MainWindow* ui;
    std::shared_ptr<kl::parts::PresetDownloader> m_downloader;
    // Counts the downloaders held, so that a signal tells its own.
    quint64 m_downloaderGeneration = 0;
    // Ends a download the device never finishes pulling.
    QTimer m_downloadTimeout;
    QIcon m_redIcon;
    QIcon m_greenIcon;
    // The power icon greyed, for a device that does not answer.
    QIcon m_noAnswerIcon;
    // While "No answer" shows: the state text and icon it covers, which the
    // device's next state starts from.
    bool m_showingNoAnswer = false;
    QString m_coveredStateText;
    QIcon m_coveredPowerIcon;
    QWidget* m_overlay = nullptr;
    // The reset-status warning while it is open.
    QPointer<QMessageBox> m_powerWarning;
    FileAsker m_askOpenFile;
    FileAsker m_askSaveFile;
    kl::controllers::ControllerDevicesScanner::DialogRunner m_scannerDialogRunner;
};

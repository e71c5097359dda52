#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FormDevicesList;
class QWidget;

namespace kl::parts {
class UdpServer;
}

namespace kl::controllers {

// Finds the devices on the local network and lets the user pick one: polls
// by broadcast once a second through the interface chosen at start-up,
// hears the poll replies on UDP port 13106 and lists every newly heard
// device in the device-list dialog.
class ControllerDevicesScanner : public QObject
{
    Q_OBJECT

public:
    // Runs the dialog and returns its result code; the default runs it
    // modally. Tests put their own in place.
    using DialogRunner = std::function<int(FormDevicesList& dialog)>;

    // The device list opens over dialogParent: the scan action passes the
    // main window.
    explicit ControllerDevicesScanner(QWidget* dialogParent = nullptr);
    ~ControllerDevicesScanner() override;

    void setDialogRunner(DialogRunner runner);

    // Shows the device list while polling; true when the user accepted it.
    // Call once per scanner.
    bool selectDevice();
    const QString& selectedDeviceIp() const;
    // The type the selected device reported; 0 when none is selected.
    int selectedDeviceType() const;

signals:
    void newDevice(int type, QString ip, QString name);

public slots:
    void onDeviceChanged(QString devIp);

private:
    struct FoundDevice
    {
        QString name;
        int type = 0;
    };

    void threadProcService();
    void threadProcScanning();
    void onNewDevice(const std::string& senderAddress, const std::vector<unsigned char>& data);

    std::atomic<bool> m_scanning{true};
    boost::asio::io_context m_ioService;
    std::shared_ptr<kl::parts::UdpServer> m_udpServer;
    QMap<QString, FoundDevice> m_foundDevices;
    QString m_selectedIp;
    mutable std::mutex m_devicesMutex;
    // Lets the destructor end the scanning thread's pause between polls at
    // once instead of after the full second.
    std::mutex m_stopMutex;
    std::condition_variable m_stopCondition;
    std::thread m_serviceThread;
    std::shared_ptr<std::thread> m_scanningThread;
    QWidget* m_dialogParent;
    DialogRunner m_runDialog;
};

}  // namespace kl::controllers

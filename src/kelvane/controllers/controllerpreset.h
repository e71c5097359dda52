#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class MainWindowBase;
class QIODevice;

namespace kl::models {
class ModelNode;
class ModelPreset;
}

namespace kl::controllers {

class ControllerChannel;
class ControllerRouting;

// One open preset: the preset model and the controller tree over it (one
// channel controller per supported channel, placed in the main window, and
// the routing controller). Loads from the device's bytes, memory or an
// encrypted preset file and saves back; serves the window's Routing and
// Parametric EQ buttons. The kernel makes a fresh controller for every
// load. GUI thread only; the window must outlive the controller.
class ControllerPreset : public QObject
{
    Q_OBJECT

public:
    explicit ControllerPreset(MainWindowBase* window);
    ~ControllerPreset() override;

    // Builds the model and the controller tree from an unencrypted chunk
    // stream. A channel whose id is not an input (0, 1) or an output (32 to
    // 37) is skipped with an error line; the rest still opens.
    bool loadFromDevice(QIODevice& device);
    bool loadFromMemory(const QByteArray& data);
    // Decrypts and loads a preset file.
    bool loadFromFile(const QString& path);

    // The unencrypted chunk stream, as the device stores it.
    bool saveToMemory(QByteArray& data);
    // Encrypts and writes through a temporary file renamed over the target:
    // a failed save keeps the previous file and returns false.
    bool saveToFile(const QString& path);

    // The device type stored in a preset file, -1 on any failure.
    static int preloadFromFile(const QString& path);

    // Only on a controller whose load succeeded.
    QString presetName() const;
    void setPresetName(const QString& name);

    bool hasRouting() const;
    const std::vector<std::shared_ptr<ControllerChannel>>& channels() const { return m_channels; }

public slots:
    void onRoutingClicked();
    void onGlobalPEQClicked();

private:
    // Every routing node of the output channels, in channel then node
    // order, hidden ones included.
    std::vector<std::shared_ptr<models::ModelNode>> routingNodes() const;

    MainWindowBase* m_window;
    std::shared_ptr<models::ModelPreset> m_model;
    std::shared_ptr<ControllerRouting> m_routing;
    std::vector<std::shared_ptr<ControllerChannel>> m_channels;
};

}  // namespace kl::controllers

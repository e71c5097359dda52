/*
 * Controls one rack frame on the scene and the device controllers placed in its rows. createView
 * builds the frame once, reserving the rows that devices read from a scene file will take.
 * loadDevices then places those devices a few at a time against a deadline. Devices are also added
 * by drops and removed from the frame's rows. Each change of rows or mode resizes the frame
 * through updateSize. Mute, name and geometry edits go to the rack model, and mute also goes to
 * every placed device.
 */
#include "trellane/controllers/ctrrack.h"

#include "common/forms/userprompts.h"
#include "common/logging/logger.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/controllers/sceneframes.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelrack.h"
#include "trellane/widgets/framerack.h"
#include "trellane/widgets/rackdeviceitem.h"
#include "trellane/widgets/rackdeviceslist.h"

#include <QToolButton>

#include <algorithm>

namespace tl {

namespace {
// Place and size of a rack whose model has no valid rectangle, such as a newly created one;
// createView stores them back into the model.
const QPoint NEW_RACK_PLACE(10, 40);
constexpr int NEW_RACK_WIDTH = 250;
constexpr int NEW_RACK_HEIGHT = 100;
}  // namespace

CtrRack::CtrRack(const QString& name, int unitsCount, const QString& tag)
    : m_model(std::make_shared<ModelRack>(name, unitsCount))
{
    m_model->setTag(tag);
}

// A rack read from a file keeps its devices pending in m_toLoad until loadDevices places them.
CtrRack::CtrRack(std::shared_ptr<ModelRack> model) : m_model(std::move(model)), m_toLoad(m_model->devices()) {}

CtrRack::~CtrRack()
{
    // The rows go with the frame first; the device controllers find them
    // gone through their guarded pointers.
    if (m_view)
        m_view->hide();
    // Each device is retired after the frame is gone, so no controller keeps talking to its device
    // once the rack ends.
    deleteSceneFrame(m_view);
    // Held elsewhere (a run), a controller still never talks to its device
    // again.
    for (const auto& device : m_devices)
        device->retire();
    m_devices.clear();
}

FrameRack* CtrRack::createView()
{
    if (m_view)
        return m_view;
    m_view = new FrameRack;
    m_view->setName(m_model->name());
    const QRect rect = m_model->rect();
    // An invalid rectangle is replaced by the default one and stored, so the next save keeps it.
    if (!rect.isValid()) {
        m_view->move(NEW_RACK_PLACE);
        m_view->resize(NEW_RACK_WIDTH, NEW_RACK_HEIGHT);
        m_model->setRect(m_view->geometry());
    } else {
        m_view->move(rect.topLeft());
        m_view->resize(rect.size());
    }
    // Before the connection: showing the stored state sends nothing.
    m_view->muteButton()->setChecked(m_model->isMuted());
    // The shown count is clamped, so a model count outside the allowed range is logged and drawn
    // at the nearest limit.
    const int units = shownUnits();
    if (units != m_model->unitsCount())
        LOG_ERROR() << "Rack" << m_model->name() << ": units count" << m_model->unitsCount() << "shown as" << units;
    // A row that a loaded device is about to take gets no placeholder.
    std::vector<bool> reserved(size_t(units), false);
    // For example, 4 shown units with one pending device at row 2 give empty rows 0, 1 and 3 and a
    // reserved row 2. A device whose row is outside the shown units reserves nothing.
    for (const auto& device : m_toLoad) {
        const int row = device->indexInRack();
        if (row >= 0 && row < units)
            reserved[size_t(row)] = true;
    }
    for (int unit = 0; unit < units; ++unit) {
        if (reserved[size_t(unit)])
            m_view->addReservedUnit();
        else
            m_view->addEmptyUnit();
    }
    updateSize();

    FrameRack* frame = m_view.data();
    connect(frame, &MovableFrame::nameChanged, this, &CtrRack::onRename);
    connect(frame->devicesList(), &RackDevicesList::deviceDropped, this, &CtrRack::onDeviceDropped);
    connect(frame, &FrameRack::addDeviceType, this, &CtrRack::onAddDeviceType);
    connect(frame, &FrameRack::removeDevice, this, &CtrRack::onRemoveDevice);
    connect(frame, &MovableFrame::geometryChanged, this, &CtrRack::onGeometryChanged);
    connect(frame->muteButton(), &QToolButton::toggled, this, &CtrRack::onMuteChanged);
    connect(frame, &FrameRack::itemActivated, this, &CtrRack::onItemActivated);
    return frame;
}

bool CtrRack::loadDevices(std::chrono::steady_clock::time_point deadline)
{
    // Resumes at m_loaded, so successive calls share out the pending devices. The deadline is
    // checked before each device, so one device may run past it, and a deadline already past
    // places none and returns false.
    while (m_loaded < m_toLoad.size()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        addDevice(m_toLoad[m_loaded++]);
    }
    // Only when every pending device has been tried is the list cleared, the index reset and the
    // load log finished.
    m_toLoad.clear();
    m_loaded = 0;
    m_loadLog.finish();
    return true;
}

bool CtrRack::addDevice(std::shared_ptr<ModelDevice> device)
{
    if (!m_view)
        return false;
    const int unit = device->indexInRack();
    const bool shown = unit >= 0 && unit < shownUnits();
    // Refuses a row outside the shown units, or one that already holds a device, and records the
    // reason in the load log instead of a dialog.
    if (!shown || m_view->devicesList()->deviceItem(unit)) {
        m_loadLog.problem(QStringLiteral("rack \"%1\", device \"%2\": unit %3 not shown, %4")
                              .arg(m_model->name(), device->name())
                              .arg(unit)
                              .arg(shown ? QStringLiteral("it holds another device")
                                         : QStringLiteral("the rack has no such unit")));
        return false;
    }
    RackDeviceItem* row = m_view->insertDeviceItem(unit, m_viewMode);
    if (!row)
        return false;
    // The model device already belongs to the rack model (it came from it), so only a controller
    // is made here.
    m_devices.push_back(std::make_shared<CtrDevice>(std::move(device), row));
    updateSize();
    return true;
}

bool CtrRack::addDroppedDevice(int row, const DeviceInfo& info)
{
    if (!m_view)
        return false;
    // One device, one row: two would talk to one amplifier at once.
    const auto scene = AppContext::scene();
    // An empty holder name means the address is placed nowhere on the scene. Without a scene the
    // drop is not checked.
    const QString holder = scene ? scene->placeOfAddress(info.address, nullptr) : QString();
    if (!holder.isEmpty()) {
        LOG_ERROR() << "Device" << info.address << "not placed in rack" << m_model->name() << ": already in" << holder;
        UserPrompts::showWarning(AppContext::mainWindow(),
                                 tr("%1 (%2) is already placed in %3.").arg(info.name, info.address, holder));
        return false;
    }
    RackDeviceItem* rowWidget = m_view->insertDeviceItem(row, m_viewMode);
    if (!rowWidget)
        return false;
    auto device = std::make_shared<CtrDevice>(row, info, rowWidget);
    // A dropped device is new to the rack model, so it is added there as well as to the
    // controllers.
    m_model->addDevice(device->model());
    m_devices.push_back(std::move(device));
    updateSize();
    return true;
}

void CtrRack::removeDevice(const std::shared_ptr<CtrDevice>& device)
{
    // Every entry holding this controller is removed from the list and from the rack model. The
    // frame row is left untouched.
    m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
    m_model->removeDevice(device->model());
}

void CtrRack::updateSize()
{
    if (!m_view)
        return;
    const int units = shownUnits();
    const int placed = int(m_devices.size());
    const RackDeviceItem* first = placed > 0 ? m_devices.front()->view() : nullptr;
    const int rowHeight = first ? first->sizeHint().height() : 0;
    // Empty units keep unitHeight while placed rows take the first device row's hint height. For
    // example, 4 units with 1 device give 3 × unitHeight + 1 × row height + titleHeight, and the
    // width stays as it is.
    m_view->resize(m_view->width(), unitHeight * (units - placed) + placed * rowHeight + titleHeight);
}

FrameRack* CtrRack::view() const
{
    return m_view.data();
}

// A device row's height depends on the panel its mode shows, so the frame
// is measured again after every mode change: a rack opened on one page and
// shown on the other keeps every row in view.
void CtrRack::setProgramMode(ProgramMode mode)
{
    if (m_view)
        m_view->setProgramMode(shownProgramMode(mode));
    updateSize();
}

void CtrRack::setViewMode(SetupViewModes mode)
{
    // Stored so that rows inserted later by addDevice or addDroppedDevice use the same view mode.
    m_viewMode = shownViewMode(mode);
    if (m_view)
        m_view->setViewMode(m_viewMode);
    updateSize();
}

void CtrRack::setSysViewMode(SysViewModes mode)
{
    if (m_view)
        m_view->setSysViewMode(shownSysViewMode(mode));
    updateSize();
}

void CtrRack::highlightDevices(const QStringList& deviceIds)
{
    if (!m_view)
        return;
    for (const auto& device : m_devices)
        if (deviceIds.contains(device->model()->id()))
            m_view->highlightItem(device->view(), RackDevicesList::highlightColor);
}

void CtrRack::resetHighlight()
{
    if (!m_view)
        return;
    for (const auto& device : m_devices)
        m_view->resetItemHighlight(device->view());
}

void CtrRack::clearSelection()
{
    if (m_view)
        m_view->devicesList()->setCurrentItem(nullptr);
}

void CtrRack::setTag(const QString& tag)
{
    m_model->setTag(tag);
}

QString CtrRack::tag() const
{
    return m_model->tag();
}

void CtrRack::setVisible(bool visible)
{
    setSceneFrameVisible(m_view, visible);
}

void CtrRack::onDeviceDropped(int itemIndex, QByteArray data)
{
    // The drop is ignored unless its data decodes as device information; a failed decode is
    // logged.
    const std::optional<DeviceInfo> info = decodeDeviceInfo(data);
    if (!info) {
        LOG_ERROR() << "Rack" << m_model->name() << ": dropped data is not a device";
        return;
    }
    addDroppedDevice(itemIndex, *info);
}

void CtrRack::onAddDeviceType(DeviceTypes)
{
    // The Add menu names the models; a device is placed only by dropping a
    // discovered one, which brings its address.
}

void CtrRack::onRemoveDevice(int deviceIndex)
{
    // The controllers are the shown devices, one per row; the row widget is
    // already gone.
    const auto found = std::find_if(m_devices.begin(), m_devices.end(), [deviceIndex](const auto& device) {
        // Rows are matched by the device's index in the rack, not by their position in m_devices.
        return device->model()->indexInRack() == deviceIndex;
    });
    if (found == m_devices.end()) {
        LOG_ERROR() << "Device with index" << deviceIndex << "not found";
        return;
    }
    const std::shared_ptr<CtrDevice> device = *found;
    // Its work ends first; the records the scene sends on its removal are
    // the last it gets.
    device->retire();
    emit deviceRemoved(device->model()->id());
    removeDevice(device);
    // After removal the frame is measured again, so the freed row takes unit height.
    updateSize();
}

void CtrRack::onGeometryChanged(QRect rect)
{
    m_model->setRect(rect);
}

void CtrRack::onMuteChanged(bool muted)
{
    m_model->setMuted(muted);
    // The model's flag is stored first, so createView shows it on a later build; each placed
    // device then mutes or unmutes with the rack.
    for (const auto& device : m_devices)
        device->setMuted(muted);
}

void CtrRack::onRename(QString newName)
{
    m_model->setName(newName);
    if (m_view)
        m_view->setName(newName);
}

void CtrRack::onItemActivated(RackDeviceItem* itemView)
{
    if (const auto device = deviceOf(itemView))
        emit deviceActivated(device->model()->id());
}

int CtrRack::shownUnits() const
{
    // For example, a count below minShownUnits is shown as minShownUnits rows, and one above
    // maxShownUnits as maxShownUnits rows.
    return std::clamp(m_model->unitsCount(), minShownUnits, maxShownUnits);
}

std::shared_ptr<CtrDevice> CtrRack::deviceOf(const RackDeviceItem* row) const
{
    // A linear search over the controllers; it gives null for a row that belongs to none of this
    // rack's devices.
    for (const auto& device : m_devices)
        if (device->view() == row)
            return device;
    return nullptr;
}

}  // namespace tl

#pragma once

#include "trellane/models/storedrect.h"
#include "trellane/models/viewmodes.h"

#include <QByteArray>
#include <QPoint>
#include <QRectF>

#include <memory>
#include <vector>

class QDomElement;

namespace tl
{

class ModelDevice;
class ModelGroup;
class ModelRack;
class SceneReadLog;

// The whole scene: view state, racks (owning their devices) and groups.
// Changed on the GUI thread only; the apply worker reads groups while the
// busy dialog keeps the user out.
class ModelScene
{
public:
    // Scene rectangle (0, 0, 2000, 1000), scroll position (0, 0), Setup page
    // and Preset columns, no racks or groups, no geometry.
    ModelScene();
    // A "scene" element, read whole; see SceneFile for the document level.
    // What the file holds is kept as it is, so that saving at once gives
    // the same scene: identifiers (empty and repeated ones too), modes,
    // rectangles, unit counts, rows, addresses and preset indexes; the
    // views decide what they can show of it. Groups get the numbers 1, 2,
    // 3, ... in file order; every rack device starts with the preset index
    // that the first group naming it recorded.
    ModelScene(const QDomElement& element, SceneReadLog& log);
    ~ModelScene();
    ModelScene(const ModelScene&) = delete;
    ModelScene& operator=(const ModelScene&) = delete;

    // The graphics scene's rectangle as the views are built from it
    // (StoredRect::toRect); the stored values are saved.
    QRectF sceneRect() const { return m_sceneRect.toRect(); }
    // The setup view's scroll-bar values (x horizontal, y vertical).
    const QPoint& scrollPos() const { return m_scrollPos; }
    void setScrollPos(const QPoint& pos) { m_scrollPos = pos; }
    // The modes as set or read; a value a view does not offer is shown as
    // the default (viewmodes.h).
    ProgramMode programMode() const { return m_programMode; }
    void setProgramMode(ProgramMode mode) { m_programMode = mode; }
    SetupViewModes viewMode() const { return m_viewMode; }
    void setViewMode(SetupViewModes mode) { m_viewMode = mode; }
    SysViewModes sysViewMode() const { return m_sysViewMode; }
    void setSysViewMode(SysViewModes mode) { m_sysViewMode = mode; }
    // The setup view's saved widget geometry (QWidget::saveGeometry bytes).
    const QByteArray& geometry() const { return m_geometry; }
    void setGeometry(const QByteArray& geometry) { m_geometry = geometry; }

    // Copies of the lists, in order of creation or file order.
    std::vector<std::shared_ptr<ModelRack>> racks() const { return m_racks; }
    std::vector<std::shared_ptr<ModelGroup>> groups() const { return m_groups; }
    void addRack(std::shared_ptr<ModelRack> rack);
    void addGroup(std::shared_ptr<ModelGroup> group);
    // Remove the entry holding that object, if any.
    void removeRack(const std::shared_ptr<ModelRack>& rack);
    void removeGroup(const std::shared_ptr<ModelGroup>& group);

    // The first device with that identifier (case-sensitive), racks in
    // order, each rack's devices in order; empty when none. Group member
    // lists are not searched.
    std::shared_ptr<ModelDevice> findDevice(const QString& id) const;

    // Writes the attributes on the "scene" element and appends "geometry",
    // the racks and the groups. A scroll position of (0, 0) is written as
    // "1;1", as files have always held it.
    void save(QDomElement& element) const;

private:
    void takePresetIndexesFromGroups();

    StoredRect m_sceneRect{0, 0, 2000, 1000};
    QPoint m_scrollPos;
    ProgramMode m_programMode = ProgramMode::Setup;
    SetupViewModes m_viewMode = SetupViewModes::Preset;
    SysViewModes m_sysViewMode = SysViewModes::Preset;
    std::vector<std::shared_ptr<ModelRack>> m_racks;
    std::vector<std::shared_ptr<ModelGroup>> m_groups;
    QByteArray m_geometry;
};

} // namespace tl

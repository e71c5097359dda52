#pragma once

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
    // Damage is repaired and logged rather than refused: modes that name no
    // value become 0; an object whose identifier is empty or repeats an
    // earlier one (racks and their devices first, then groups, in file order)
    // gets a fresh identifier; groups get the numbers 1, 2, 3, ... in file
    // order; every rack device starts with the preset index that the first
    // group naming it recorded.
    ModelScene(const QDomElement& element, SceneReadLog& log);
    ~ModelScene();
    ModelScene(const ModelScene&) = delete;
    ModelScene& operator=(const ModelScene&) = delete;

    const QRectF& sceneRect() const { return m_sceneRect; }
    void setSceneRect(const QRectF& rect) { m_sceneRect = rect; }
    // The setup view's scroll-bar values (x horizontal, y vertical).
    const QPoint& scrollPos() const { return m_scrollPos; }
    void setScrollPos(const QPoint& pos) { m_scrollPos = pos; }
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
    // Gives fresh identifiers where they are empty or repeat, then the rack
    // devices' preset indexes from the groups' records.
    void repairIdentifiers(SceneReadLog& log);
    void takePresetIndexesFromGroups();

    QRectF m_sceneRect{0, 0, 2000, 1000};
    QPoint m_scrollPos;
    ProgramMode m_programMode = ProgramMode::Setup;
    SetupViewModes m_viewMode = SetupViewModes::Preset;
    SysViewModes m_sysViewMode = SysViewModes::Preset;
    std::vector<std::shared_ptr<ModelRack>> m_racks;
    std::vector<std::shared_ptr<ModelGroup>> m_groups;
    QByteArray m_geometry;
};

} // namespace tl

/*
 * Controls one group of devices: it builds the group's scene frame, keeps the group record in step
 * with the frame's geometry, name and buttons, and acts on the group's members. Members are the
 * devices of the open scene whose ids the record lists, looked up again at each use. Muting the
 * group asks the user first, stores each member's own output mutes and mutes them all. Unmuting
 * puts those stored mutes back. The add and remove buttons exclude each other and report the
 * chosen mode through addDeviceMode.
 */
#include "trellane/controllers/ctrgroup.h"

#include "common/forms/userprompts.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrgrouppeq.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/controllers/sceneframes.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/parts/groupcommunicator.h"
#include "trellane/widgets/framegroup.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace tl {

namespace {
// The address that each newly created group's communicator is made with.
const char* const GROUP_BROADCAST_ADDRESS = "10.255.255.255";

// Empty when no scene is open, so group actions then reach no device.
std::vector<std::shared_ptr<CtrDevice>> membersInScene(const ModelGroup& group)
{
    const auto scene = AppContext::scene();
    return scene ? scene->findDevicesByIds(group.deviceIds()) : std::vector<std::shared_ptr<CtrDevice>>();
}

// The blocker stops the button's toggled signal, so only the shown state changes and no connected
// slot runs again.
void setCheckedQuietly(QAbstractButton* button, bool checked)
{
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}
}  // namespace

CtrGroup::CtrGroup(int number, const QString& name, const QString& tag)
    : m_communicator(std::make_shared<GroupCommunicator>(QString::fromLatin1(GROUP_BROADCAST_ADDRESS), number)),
      m_model(std::make_shared<ModelGroup>(number, name))
{
    m_model->setTag(tag);
}

// A group read from a scene file keeps its record as it is; no communicator is made here.
CtrGroup::CtrGroup(std::shared_ptr<ModelGroup> model) : m_model(std::move(model)) {}

CtrGroup::~CtrGroup()
{
    deleteSceneFrame(m_view);
}

FrameGroup* CtrGroup::createView()
{
    if (m_view)
        return m_view;
    m_view = new FrameGroup;
    m_view->setName(m_model->name());
    const QRect rect = m_model->rect();
    // A reversed rectangle means the record holds no geometry, as with a default QRect whose right
    // edge is one less than its left. The frame then takes its minimum size at 10,40, and that
    // geometry is written back to the record.
    if (rect.right() < rect.left() || rect.bottom() < rect.top()) {
        m_view->move(10, 40);
        m_view->resize(m_view->minimumSize());
        m_model->setRect(m_view->geometry());
    } else {
        m_view->move(rect.topLeft());
        m_view->resize(rect.size());
    }
    // The check is set before the connections are made, so it reaches no slot.
    m_view->muteButton()->setChecked(m_model->isMuted());

    connect(m_view.data(), &FrameGroup::geometryChanged, this, &CtrGroup::onGeometryChanged);
    connect(m_view.data(), &FrameGroup::nameChanged, this, &CtrGroup::onRename);
    connect(m_view->addDeviceButton(), &QAbstractButton::clicked, this, &CtrGroup::onAddButtonClicked);
    connect(m_view->removeDeviceButton(), &QAbstractButton::clicked, this, &CtrGroup::onRemoveButtonClicked);
    connect(m_view->peqButton(), &QAbstractButton::clicked, this, &CtrGroup::onEditPEQ);
    connect(m_view->muteButton(), &QAbstractButton::clicked, this, &CtrGroup::onMuteChanged);
    return m_view;
}

void CtrGroup::setProgramMode(ProgramMode mode)
{
    if (m_view)
        m_view->setProgramMode(mode);
}

void CtrGroup::addDevice(const QString& deviceId)
{
    m_model->addDevice(deviceId);
}

void CtrGroup::removeDevice(const QString& deviceId)
{
    m_model->removeDevice(deviceId);
}

void CtrGroup::uncheckModeButtons()
{
    if (!m_view)
        return;
    setCheckedQuietly(m_view->addDeviceButton(), false);
    setCheckedQuietly(m_view->removeDeviceButton(), false);
}

void CtrGroup::setTag(const QString& tag)
{
    m_model->setTag(tag);
}

QString CtrGroup::tag() const
{
    return m_model->tag();
}

void CtrGroup::setVisible(bool visible)
{
    setSceneFrameVisible(m_view, visible);
}

void CtrGroup::onGeometryChanged(QRect rect)
{
    m_model->setRect(rect);
}

void CtrGroup::onRename(QString newName)
{
    m_model->setName(newName);
    if (m_view)
        m_view->setName(newName);
}

void CtrGroup::onAddButtonClicked(bool checked)
{
    // Checking one mode button unchecks the other; the first argument is true for add and false
    // for remove.
    if (m_view)
        setCheckedQuietly(m_view->removeDeviceButton(), false);
    emit addDeviceMode(true, checked);
}

void CtrGroup::onRemoveButtonClicked(bool checked)
{
    if (m_view)
        setCheckedQuietly(m_view->addDeviceButton(), false);
    emit addDeviceMode(false, checked);
}

void CtrGroup::onMuteChanged(bool)
{
    const auto showMuted = [this](bool muted) {
        if (m_view)
            setCheckedQuietly(m_view->muteButton(), muted);
    };
    // When the user refuses, the record stays unmuted and the button, already toggled by the
    // click, is set back.
    if (!m_model->isMuted()) {
        if (UserPrompts::askQuestion(AppContext::mainWindow(), tr("Are you really want to mute whole group devices?")) !=
            QMessageBox::Yes) {
            showMuted(false);
            return;
        }
        m_model->setMuted(true);
        m_savedMuteStates.clear();
        // Saved states are keyed by device id, so a member removed and re-added keeps its entry
        // until the group is unmuted.
        for (const auto& member : membersInScene(*m_model)) {
            m_savedMuteStates[member->model()->id()] = member->muteStates();
            member->setMuted(true);
        }
        showMuted(true);
        return;
    }
    m_model->setMuted(false);
    for (const auto& member : membersInScene(*m_model)) {
        // A member with no saved states, such as one added while the group was muted, has every
        // output unmuted. A saved list whose length no longer matches leaves that member
        // unchanged.
        const auto saved = m_savedMuteStates.find(member->model()->id());
        if (saved != m_savedMuteStates.end())
            member->restoreMuteStates(saved->second);
        else
            member->setMuted(false);
    }
    m_savedMuteStates.clear();
    showMuted(false);
}

void CtrGroup::onEditPEQ()
{
    // The dialog gets the members in the scene now; later membership changes do not reach it.
    CtrGroupPEQ peq(m_model, membersInScene(*m_model));
    peq.showForm();
}

}  // namespace tl

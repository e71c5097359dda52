#pragma once

#include "trellane/models/modelbase.h"

namespace tl
{

class SceneReadLog;

// One device placed in a rack unit.
class ModelDevice : public ModelBase
{
public:
    // Type 0, no address, the unit row, preset index -1.
    ModelDevice(const QString& name, int indexInRack);
    // A "device" element of a rack: "type", "ipaddr", "index", each kept as
    // the file holds it. An address that is not dotted IPv4 text is logged:
    // such a device gets no communicator. The preset index starts at -1;
    // the scene reader then takes it from the groups' records.
    ModelDevice(const QDomElement& element, const QString& where, SceneReadLog& log);

    // Device type code of the device model table (tl::DeviceTypes).
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    // Dotted IPv4 text, empty, or whatever text a file held (only a dotted
    // IPv4 address gets a communicator).
    const QString& ipAddr() const { return m_ipAddr; }
    void setIpAddr(const QString& ipAddr) { m_ipAddr = ipAddr; }
    // The 0-based unit row. A device read from a file may name a row the
    // rack does not show or another device's row; it stays in the model (so
    // the file saves back unchanged) and the rack shows no row for it.
    int indexInRack() const { return m_indexInRack; }
    // The device's current preset slot; -1 while unknown. One read from a
    // file may hold any value; no index below 0 is sent to a device.
    int presetIndex() const { return m_presetIndex; }
    void setPresetIndex(int index) { m_presetIndex = index; }

    void save(QDomElement& element) const;

private:
    int m_type = 0;
    QString m_ipAddr;
    int m_indexInRack = 0;
    int m_presetIndex = -1;
};

} // namespace tl

/*
 * Collects the host's usable IPv4 address entries, lists them in the selection dialog and runs
 * that dialog through a replaceable runner. Each entry pushed into m_candidates is added to the
 * dialog right after it, so the dialog's row index is also the candidate's index. On acceptance,
 * the chosen candidate is copied into m_selected together with the dialog's limited-broadcast
 * choice. m_selected keeps the last accepted choice across later calls of select.
 */
#include "common/forms/networkinterfaceselector.h"

#include "common/forms/formselectnetworkiface.h"

#include <QNetworkInterface>

NetworkInterfaceSelector::NetworkInterfaceSelector()
    : m_runDialog([](FormSelectNetworkIFace& dialog) { return dialog.exec(); })
{
}

NetworkInterfaceSelector::~NetworkInterfaceSelector() = default;

void NetworkInterfaceSelector::setDialogRunner(DialogRunner runner)
{
    m_runDialog = std::move(runner);
}

bool NetworkInterfaceSelector::select()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    FormSelectNetworkIFace dialog(nullptr);
    // Candidates from an earlier call are dropped so that indexes match this dialog's rows.
    m_candidates.clear();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            NetworkInterfaceInfo info;
            // toIPv4Address yields 0 for an address that is not IPv4, so IPv6 entries fall to the
            // zero check below.
            info.broadcast = entry.broadcast().toIPv4Address();
            info.ip = entry.ip().toIPv4Address();
            info.netmask = entry.netmask().toIPv4Address();
            if (info.broadcast == 0 || info.ip == 0 || info.netmask == 0)
                continue;
            info.humanReadableName = iface.humanReadableName();
            info.name = iface.name();
            info.useLimitedBroadcast = false;
            m_candidates.push_back(info);
            dialog.addInterface(iface.humanReadableName(), entry.ip().toString(),
                                entry.netmask().toString());
        }
    }

    const int result = m_runDialog(dialog);
    const int index = dialog.currentIndex();
    // Accepting an empty list chooses nothing.
    const bool accepted =
        result == QDialog::Accepted && index >= 0 && index < int(m_candidates.size());
    // On a refusal, m_selected keeps whatever an earlier accepted call stored.
    if (accepted) {
        m_selected = m_candidates[size_t(index)];
        m_selected.useLimitedBroadcast = dialog.isLimitedBroadcast();
    }
    return accepted;
}

const NetworkInterfaceInfo& NetworkInterfaceSelector::selectedInterface() const
{
    return m_selected;
}

uint32_t NetworkInterfaceSelector::broadcastAddress(uint32_t ip, uint32_t mask)
{
    // The host bits are all set to 1: with a 24-bit mask the low 8 bits of the result are all 1
    // and the upper 24 come from ip.
    return (ip & mask) | ~mask;
}

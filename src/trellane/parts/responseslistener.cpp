/*
 * Binds a Qt UDP socket to the poll-reply port without sharing it, and takes each arriving
 * datagram off the socket unread.
 */
#include "trellane/parts/responseslistener.h"

#include "common/parts/packetheader.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtDebug>

namespace tl {

ResponsesListener::ResponsesListener() : m_socket(new QUdpSocket(this))
{
    if (!m_socket->bind(QHostAddress::AnyIPv4, HOST_POLL_REPLY_PORT, QAbstractSocket::DontShareAddress)) {
        qCritical() << "Failed to bind UDP socket" << m_socket->errorString();
        // Without a socket, isDraining() reports false and the destructor skips close().
        delete m_socket;
        m_socket = nullptr;
        return;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &ResponsesListener::onReadyRead);
}

ResponsesListener::~ResponsesListener()
{
    if (m_socket)
        m_socket->close();
}

void ResponsesListener::onReadyRead()
{
    // One readyRead may stand for several datagrams, so every pending one is read here.
    while (m_socket->hasPendingDatagrams())
        m_socket->receiveDatagram(0);
}

}  // namespace tl

#pragma once

#include <QObject>

class QUdpSocket;

namespace tl {

// Drains UDP port 13106, the port on which devices answer discovery polls:
// reads every datagram that reaches its socket and drops it. While the
// discovery scanner holds the port (it never shares it) the bind fails, is
// logged once, and the listener stays idle. Lives on the thread that
// creates it (the GUI thread); its socket is served by that thread's event
// loop.
class ResponsesListener : public QObject
{
    Q_OBJECT
public:
    ResponsesListener();
    ~ResponsesListener() override;

    // True when the socket is bound and draining.
    bool isDraining() const { return m_socket != nullptr; }

private slots:
    void onReadyRead();

private:
    QUdpSocket* m_socket = nullptr;
};

}  // namespace tl

#pragma once
// The one numbering of link states, used by the controller's two state
// machines and by the server's listeners and client sockets. Scoped, since
// names such as Send and Close are taken everywhere else.

enum class LinkState : int {
    Idle = 0,
    Accept = 1,
    WaitAccept = 2,
    Connect = 3,
    WaitConnect = 4,
    Send = 5,
    WaitSend = 6,
    Receive = 7,
    WaitReceive = 8,
    Close = 14,
    Dispatch = 15,
    Dequeue = 16,
    NewClient = 17,
    Listen = 18,
};

#pragma once
// The link and the decoder tell the main window about the connections through
// WM_TIMER ids; here the ids go to one process-wide sink that stands for that
// window. The windows (or the headless program) connect a sink and drain it;
// until one is connected nothing hears, as when the main window does not
// exist yet.
#include <memory>

// Ids posted by the controller's link and decoder.
enum eControllerTimerId : int {
    TIMER_VIEWS_REFRESH = 102,
    TIMER_CLASSIFICATION = 103,
    TIMER_SERVER_SETTINGS = 107,
    TIMER_SET_LIST_REFRESH = 109,
    TIMER_VERSION_INFO = 110,
    TIMER_RECEIVE_CLOSED = 111,
    TIMER_RECEIVE_ACTIVITY = 112,
    TIMER_RECEIVING = 113,
    TIMER_SEND_CLOSED = 114,
    TIMER_SEND_ACTIVITY = 115,
    TIMER_SENDING = 116,
};

class IControllerWindowSink
{
public:
    virtual ~IControllerWindowSink() = default;
    // Called on the posting thread; must not block. Never fails.
    virtual void PostTimer(int id) = 0;
};

// A null sink disconnects. Never fails.
void SetControllerWindowSink(std::shared_ptr<IControllerWindowSink> sink);
// Hands id to the connected sink, if any. Never fails (the sink's own
// exceptions pass).
void PostControllerTimer(int id);

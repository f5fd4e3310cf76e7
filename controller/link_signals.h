#pragma once
// The server link's signals, apart from the link's header: only the code that
// raises or connects them pays for Boost.Signals2.
#include "ipc/child_process.h"

#include <boost/signals2/signal.hpp>

struct LinkSignals
{
    // A child command for every display and the proxy.
    boost::signals2::signal<void(eChildCommands)> m_childCommand;
    // Display Settings arrived; answers whether the proxy runs.
    boost::signals2::signal<bool()> m_settingsSignal;
    // The first Display Settings (or bundle set-up) of a connection.
    boost::signals2::signal<void()> m_firstSettings;
    // Every later Display Settings of a connection.
    boost::signals2::signal<void()> m_laterSettings;
    // Raised after the computer's clock was set from the server's time.
    boost::signals2::signal<void()> m_clockSet;
};

#pragma once
// The listeners of the logger's entries, apart from core/vlog.h since few
// read them (tests, windows). The signal behind them stays in vlog.cpp, so
// listeners never parse Boost.Signals2.
#include "core/vlog.h"

#include <functional>
#include <memory>
#include <string>

namespace VLog {

// Every entry as (time, severity, one line of text), the time invalid without
// a time stamp, called on the writing thread while its connection lives.
using Listener = std::function<void(const CVYKTime&, eSeverity, const std::string&)>;

class Connection
{
public:
    Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();
    // Ends the listening; after it returns the listener is not called again.
    void disconnect() const;

private:
    struct Link;
    explicit Connection(std::unique_ptr<Link> link);
    friend Connection Listen(Listener listener);
    std::unique_ptr<Link> m_link;
};

[[nodiscard]] Connection Listen(Listener listener);

} // namespace VLog

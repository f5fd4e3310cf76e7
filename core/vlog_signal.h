#pragma once
// The logger's signal, apart from core/vlog.h so that only its listeners
// read Boost.Signals2.
#include "core/vlog.h"

#include <boost/signals2/signal.hpp>

#include <string>

namespace VLog {

using MessageSignal = boost::signals2::signal<void(const CVYKTime&, eSeverity, const std::string&)>;
// Entries as (time, severity, one line of text); the time is invalid without a time stamp.
MessageSignal& OnMessage();

}  // namespace VLog

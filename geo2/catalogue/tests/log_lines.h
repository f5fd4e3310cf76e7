#pragma once
// The logger's lines captured by a test while a log_lines lives.
#include "core/vlog.h"
#include "core/vlog_listen.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2::test {

// The logger's Info, Warning and Error lines while it lives.
class log_lines
{
public:
    log_lines() : flags_(VLog::GetFlags()), level_(VLog::GetLevel())
    {
        VLog::SetFlags(flags_ | VLog::OutputSignal);
        VLog::SetLevel(2);
        connection_ = VLog::Listen([this](const CVYKTime&, VLog::eSeverity severity, const std::string& text) {
            std::lock_guard guard(lock_);
            lines_.emplace_back(severity, text);
        });
    }
    ~log_lines()
    {
        connection_.disconnect();
        VLog::SetFlags(flags_);
        VLog::SetLevel(level_);
    }
    int count(VLog::eSeverity severity, const std::string& part = {})
    {
        std::lock_guard guard(lock_);
        int n = 0;
        for (const auto& [level, text] : lines_)
            n += level == severity && text.find(part) != std::string::npos;
        return n;
    }

private:
    int flags_;
    int level_;
    std::mutex lock_;
    std::vector<std::pair<VLog::eSeverity, std::string>> lines_;
    VLog::Connection connection_;
};

} // namespace Vyk::geo2::test

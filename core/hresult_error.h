#pragma once
// The error exception of the platform's conversions: a failure code (HRESULT)
// such as E_FAIL, E_INVALIDARG or HRESULT_FROM_WIN32 of a system error.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Vyk {

class hresult_error : public std::runtime_error {
public:
    hresult_error(std::int32_t hr, const std::string& what) : std::runtime_error(what), m_hr(hr) {}
    std::int32_t Error() const noexcept { return m_hr; }

private:
    std::int32_t m_hr;
};

} // namespace Vyk

/*
 * Converts the server address between dotted text and four bytes and checks the port before the
 * dialog may close. Opening fills the bytes and remembers the port, typed text replaces the bytes,
 * and OK rebuilds the text from them. Opening has to come first, because OK compares the port with
 * the one remembered there.
 */
#include "controller/dia_ip_address.h"

#include "controller/controller_notices.h"
#include "core/number_text.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace dia_ip_address_detail {

// Empty parts are kept, so "1..2" gives three parts and an empty text gives one empty part.
std::vector<std::string> SplitAtDots(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

} // namespace dia_ip_address_detail

void CDiaIPAddress::OnInitDialog()
{
    m_storedPort = m_port;
    m_bytes = {};
    const std::vector<std::string> parts = dia_ip_address_detail::SplitAtDots(m_address.Str());
    if (parts.size() != 4)
        return;
    for (std::size_t i = 0; i < 4; ++i)
        m_bytes[i] = static_cast<BYTE>(std::atoi(parts[i].c_str()));
}

bool CDiaIPAddress::EnterAddress(const CString& text)
{
    const std::vector<std::string> parts = dia_ip_address_detail::SplitAtDots(text.Str());
    if (parts.size() != 4)
        return false;
    std::array<BYTE, 4> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string& part = parts[i];
        // At most three digits reach atoi, so the value cannot exceed 999; "007" is accepted as 7.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int value = std::atoi(part.c_str());
        if (value > 255)
            return false;
        bytes[i] = static_cast<BYTE>(value);
    }
    // Assigned only after all four parts passed, so a bad last part leaves the old bytes whole.
    m_bytes = bytes;
    return true;
}

bool CDiaIPAddress::OnOK()
{
    // A stored 80 passes while untouched, but changing it to 81 is refused; a stored 0 gets no
    // such exemption.
    const bool kept = m_storedPort != 0 && m_port == m_storedPort;
    if (!kept && (m_port < kMinPort || m_port > kMaxPort)) {
        CString message;
        message.Format("Please enter an integer between %u and %u.", kMinPort, kMaxPort);
        ControllerMessageBox(message, kNoticeIconExclamation);
        return false;
    }
    m_address.Format(LoadStringResource(129).GetString(), m_bytes[0], m_bytes[1], m_bytes[2], m_bytes[3]);
    return true;
}

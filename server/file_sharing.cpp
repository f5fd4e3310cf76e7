/*
 * Creates, removes and looks up folder shares by handing each request to the platform's share
 * service. The operations turn away empty names first, then fetch the service through
 * CheckedService, which may write one log message before the request goes on. The service is
 * fetched anew for each request, so the class itself holds just the remark that new shares carry
 * as their comment.
 */
#include "server/file_sharing.h"

#include "platform/net/share_service.h"
#include "platform/win/codepage.h"
#include "server/server_messages.h"

#include <mutex>

namespace file_sharing_detail {

// The bookkeeping service last announced; a fresh one (tests) is announced again.
std::shared_ptr<vyk::net::IShareService> CheckedService()
{
    static std::mutex mutex;
    static const vyk::net::IShareService* announced = nullptr;
    auto service = vyk::net::GetShareService();
    if (service->Backend() == vyk::net::ShareBackend::Bookkeeping) {
        std::lock_guard guard(mutex);
        // The address is compared and not dereferenced; the mutex keeps two threads from both
        // announcing the same service.
        if (announced != service.get()) {
            announced = service.get();
            // Turned off on purpose is the set-up's choice, not a failure.
            if (vyk::net::IsShareServiceTurnedOff())
                AddServerMessage("[I] File sharing is turned off; shares are recorded but not served");
            else
                AddServerMessage(
                    "[E] File sharing is not available on this computer; shares are recorded but not served");
        }
    }
    return service;
}

} // namespace file_sharing_detail

CFileSharing::CFileSharing(const CString& remark) : m_remark(remark) {}

int CFileSharing::AddShare(const CString& folder, const CString& shareName)
{
    // Turned away before the service is fetched, so an empty argument cannot set off the log
    // message.
    if (folder.IsEmpty() || shareName.IsEmpty())
        return 0;
    auto service = file_sharing_detail::CheckedService();
    switch (service->Add(shareName.Str(), win::ToSystemPath(std::string_view(folder.Str())), m_remark.Str())) {
    case vyk::net::ShareAddResult::Created:
        return 1;
    case vyk::net::ShareAddResult::Exists:
        return 2;
    default:
        return 0;
    }
}

bool CFileSharing::RemoveShare(const CString& shareName)
{
    if (shareName.IsEmpty())
        return false;
    return file_sharing_detail::CheckedService()->Remove(shareName.Str());
}

std::optional<CString> CFileSharing::GetShareComment(const CString& shareName)
{
    if (shareName.IsEmpty())
        return std::nullopt;
    const auto share = file_sharing_detail::CheckedService()->Find(shareName.Str());
    if (!share)
        return std::nullopt;
    return CString(share->comment);
}

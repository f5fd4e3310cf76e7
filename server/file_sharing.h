#pragma once
// Folder shares for the remote displays, through the share service of
// platform/net (Samba's user shares, or its bookkeeping table where nobody
// serves shares: then the UNC texts still go out, and the first use says so
// once in the message log).
#include "platform/mfc/cstring.h"

#include <optional>

class CFileSharing
{
public:
    // remark: the comment of the shares made (the application's name).
    explicit CFileSharing(const CString& remark = "Brimlode");

    // 1 created, 2 a share of that name exists already, 0 failed or an
    // argument empty. The folder is a local path of either form; the share is
    // read-only, without guest access. Never throws beyond std::bad_alloc.
    int AddShare(const CString& folder, const CString& shareName);
    // False when there is no such share or it could not be removed.
    bool RemoveShare(const CString& shareName);
    // The comment of the share of that name; none when there is no such share.
    std::optional<CString> GetShareComment(const CString& shareName);

private:
    CString m_remark;
};

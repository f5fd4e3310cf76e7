#pragma once
#include "platform/mfc/cstring.h"

// Joins a folder and a following path with exactly one separator ("\" or "/")
// at the seam; only the one character on each side of the seam is looked at.
CString CombinePath(const CString& first, const CString& second);

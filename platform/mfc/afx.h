#pragma once
// Everything of the class-library look-alikes in one include, for the older
// code that used to include the class library's main header.
#include "platform/mfc/carchive.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cfile.h"
#include "platform/mfc/clist.h"
#include "platform/mfc/cmap.h"
#include "platform/mfc/cmemfile.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstdiofile.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/csync.h"
#include "platform/mfc/ctime.h"
#include "platform/win/codepage.h"
#include "platform/win/last_error.h"
#include "platform/win/win_types.h"

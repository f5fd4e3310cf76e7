/*
 * Takes the installed service through its three states: the default that finds nothing, a fake,
 * and the default again after null. The service is shared by the whole process, so the order of
 * these steps matters.
 */
#include "platform/win/window_placement.h"

#include <gtest/gtest.h>

namespace
{

// Knows one window, of process 42.
class OneWindow : public win::IWindowPlacementService
{
public:
    // The fake's own address serves as the window handle, which lets the other methods recognise
    // it by comparing with this.
    HANDLE FindMainWindow(DWORD processId) override { return processId == 42 ? this : nullptr; }
    bool IsWindowVisible(HANDLE window) override { return window == this; }
    bool GetWindowPlacement(HANDLE window, WINDOWPLACEMENT& placement) override
    {
        placement.showCmd = 1;
        return window == this;
    }
    bool SetWindowPlacement(HANDLE window, const WINDOWPLACEMENT&) override { return window == this; }
};

TEST(WindowPlacementTest, TheDefaultServiceFindsNoWindowAndAnInstalledOneIsUsed)
{
    WINDOWPLACEMENT placement{};
    // A marker: a failed GetWindowPlacement has to leave the 7 in place.
    placement.showCmd = 7;
    {
        const auto none = win::GetWindowPlacementService();
        EXPECT_EQ(none->FindMainWindow(42), nullptr);
        EXPECT_FALSE(none->IsWindowVisible(&placement));
        EXPECT_FALSE(none->GetWindowPlacement(&placement, placement));
        EXPECT_EQ(placement.showCmd, 7u);
        EXPECT_FALSE(none->SetWindowPlacement(&placement, placement));
    }

    const auto mine = std::make_shared<OneWindow>();
    win::SetWindowPlacementService(mine);
    EXPECT_EQ(win::GetWindowPlacementService(), mine);
    EXPECT_EQ(win::GetWindowPlacementService()->FindMainWindow(42), mine.get());

    // Also keeps the fake from staying installed for tests that run later in the process.
    win::SetWindowPlacementService(nullptr);
    EXPECT_NE(win::GetWindowPlacementService(), nullptr);
    EXPECT_EQ(win::GetWindowPlacementService()->FindMainWindow(42), nullptr);
}

} // namespace

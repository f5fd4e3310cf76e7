#pragma once
// What the task pane tests share: a pane shown offscreen at a fixed size,
// pointer events sent to its viewport, its picture, a toolbar resource of
// ours with a strip of coloured images, and a dialog that records commands.
#include "platform/gui/cdialog.h"
#include "platform/gui/image_list.h"
#include "platform/gui/resource_tables.h"
#include "platform/gui/system_metrics.h"
#include "ui/menus/menu_drawing.h"
#include "ui/taskpane/direct_ui.h"
#include "ui/taskpane/theme_wrapper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace taskpanetest {
using namespace Vyk::UI;

// Sets VYK_CLASSIC_THEME (or clears it) and loads the theme library anew;
// the end of the scope puts both back.
class ClassicTheme
{
public:
    explicit ClassicTheme(bool classic)
    {
        if (const char* value = std::getenv("VYK_CLASSIC_THEME")) {
            m_had = true;
            m_value = value;
        }
        if (classic)
            setenv("VYK_CLASSIC_THEME", "1", 1);
        else
            unsetenv("VYK_CLASSIC_THEME");
        CUxThemeWrapper::ReloadForTests();
    }
    ~ClassicTheme()
    {
        if (m_had)
            setenv("VYK_CLASSIC_THEME", m_value.c_str(), 1);
        else
            unsetenv("VYK_CLASSIC_THEME");
        CUxThemeWrapper::ReloadForTests();
    }

private:
    bool m_had = false;
    std::string m_value;
};

// A dialog that keeps the commands it is sent.
class RecordingDialog : public CDialog
{
public:
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return TRUE;
    }
    std::vector<UINT> commands;
};

inline bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A deleteLater made outside any event loop waits for this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline QColor Sys(int index)
{
    return ToQColor(gui::GetSysColor(index));
}

class TaskPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("vyk-taskpane-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::create_directories(m_dir);
        unsetenv("VYK_CLASSIC_THEME");
        CUxThemeWrapper::ReloadForTests();
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // A pane of the size, shown, in the mode.
    static std::unique_ptr<CWndDirectUI> MakePane(int mode, QSize size = QSize(240, 400))
    {
        auto pane = std::make_unique<CWndDirectUI>();
        pane->SetGroupMode(mode);
        pane->resize(size);
        return pane;
    }
    // Paints the pane (twice, so a scroll bar that appeared has settled) and
    // returns the viewport's picture.
    static QImage Paint(CWndDirectUI& pane)
    {
        pane.viewport()->grab();
        return pane.viewport()->grab().toImage();
    }
    static void Send(CWndDirectUI& pane, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), pane.viewport()->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &event);
    }
    static void Move(CWndDirectUI& pane, QPoint at) { Send(pane, QEvent::MouseMove, at); }
    static void Press(CWndDirectUI& pane, QPoint at) { Send(pane, QEvent::MouseButtonPress, at, Qt::LeftButton); }
    static void Release(CWndDirectUI& pane, QPoint at)
    {
        Send(pane, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    }
    // The middle of a rectangle in content coordinates, as a viewport point.
    static QPoint Middle(const CWndDirectUI& pane, const RECT& r)
    {
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2 - pane.GetScrollOffset());
    }
    static QPoint HeaderButton(const CWndDirectUI& pane, int group) { return Middle(pane, pane.GetGroup(group)->GetHotRect()); }

    // A toolbar resource with the commands and a strip of 16 x 16 images,
    // image i filled with Colour(i) on a magenta mask border.
    static QColor Colour(int i) { return QColor(20 + 50 * i, 180 - 40 * i, 60 + 30 * i); }
    void RegisterToolbar(UINT id, const std::vector<UINT>& commands)
    {
        int count = 0;
        for (UINT c : commands)
            count += c != 0;
        QImage strip(16 * std::max(count, 1), 16, QImage::Format_RGB32);
        strip.fill(QColor(255, 0, 255));
        for (int i = 0; i < count; ++i)
            for (int y = 2; y < 14; ++y)
                for (int x = 2; x < 14; ++x)
                    strip.setPixelColor(i * 16 + x, y, Colour(i));
        const std::string path = (m_dir / ("toolbar" + std::to_string(id) + ".png")).string();
        ASSERT_TRUE(strip.save(QString::fromStdString(path)));
        gui::RegisterBitmapResource(id, QString::fromStdString(path));
        gui::ToolbarResource toolbar;
        toolbar.width = 16;
        toolbar.height = 16;
        toolbar.commandIds = commands;
        gui::RegisterToolbarResource(id, toolbar);
    }

    std::filesystem::path m_dir;
};
} // namespace taskpanetest

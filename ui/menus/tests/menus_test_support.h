#pragma once
// Resources of the menu tests: PNG strips in a folder of the test, menu and
// toolbar resources in platform/gui's tables, and a text measurer of ten
// pixels per character.
#include "platform/gui/image_list.h"
#include "platform/gui/resource_tables.h"
#include "ui/menus/bitmap_menu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QtGui/QImage>

#include <filesystem>
#include <string>
#include <vector>

class MenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("vyk-menus-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::create_directories(m_dir);
        Vyk::UI::CBitmapMenu::SetTextMeasurer([](const CString& text) { return 10 * text.GetLength(); });
    }
    void TearDown() override
    {
        Vyk::UI::CBitmapMenu::SetTextMeasurer(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // A strip of count images of width x height, image i filled with Colour(i).
    static QColor Colour(int i) { return QColor(10 + 40 * i, 200 - 30 * i, 50 + 20 * i); }
    void RegisterStrip(UINT id, int count, int width, int height)
    {
        QImage strip(width * count, height, QImage::Format_RGB32);
        for (int i = 0; i < count; ++i)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    strip.setPixelColor(i * width + x, y, Colour(i));
        const std::string path = (m_dir / ("bitmap" + std::to_string(id) + ".png")).string();
        ASSERT_TRUE(strip.save(QString::fromStdString(path)));
        gui::RegisterBitmapResource(id, QString::fromStdString(path));
    }
    void RegisterImage(UINT id, const QImage& image)
    {
        const std::string path = (m_dir / ("image" + std::to_string(id) + ".png")).string();
        ASSERT_TRUE(image.save(QString::fromStdString(path)));
        gui::RegisterBitmapResource(id, QString::fromStdString(path));
    }
    static void RegisterToolbar(UINT id, int width, int height, std::vector<UINT> commands)
    {
        gui::ToolbarResource toolbar;
        toolbar.width = static_cast<WORD>(width);
        toolbar.height = static_cast<WORD>(height);
        toolbar.commandIds = std::move(commands);
        gui::RegisterToolbarResource(id, toolbar);
    }
    // The colour in the middle of image index of a list.
    static QColor MiddleOf(const gui::ImageList& list, int index)
    {
        const QImage image = list.GetImage(index).toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    std::filesystem::path m_dir;
};

/*
 * Sets a known palette for the whole application during each test. A fixture that overrides SetUp
 * or TearDown has to call these two itself, or its cells draw with other colours and the palette
 * leaks into later tests.
 */
#pragma once
// A palette whose system colours all differ, so that a test sees which
// colour rule won; the standard palette comes back afterwards.
#include "platform/gui/system_metrics.h"

#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include <gtest/gtest.h>

inline QPalette GridDistinctPalette(bool dark)
{
    QPalette p = QApplication::style()->standardPalette();
    const auto set = [&p](QPalette::ColorRole role, QRgb rgb) { p.setColor(QPalette::All, role, QColor(rgb)); };
    set(QPalette::Base, dark ? 0x101010 : 0xFFFFFE);
    set(QPalette::Text, dark ? 0xE0E0E0 : 0x010101);
    set(QPalette::Button, dark ? 0x202020 : 0xC0C0C1);
    set(QPalette::ButtonText, dark ? 0xF0F0F0 : 0x020202);
    set(QPalette::Highlight, dark ? 0x304050 : 0x0000C0);
    set(QPalette::HighlightedText, dark ? 0xFFFF00 : 0xFFFFFD);
    set(QPalette::Light, dark ? 0x404040 : 0xF0F0F1);
    set(QPalette::Dark, dark ? 0x080808 : 0x808081);
    set(QPalette::ToolTipBase, dark ? 0x303000 : 0xFFFFE1);
    // Has to come after the Text entry above: QPalette::All covers the disabled group too and
    // would overwrite this grey.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(dark ? 0x606060 : 0x6D6D6D));
    return p;
}

class GridPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override { QApplication::setPalette(GridDistinctPalette(false)); }
    void TearDown() override { QApplication::setPalette(QApplication::style()->standardPalette()); }
};

/*
 * Builds two palettes and measures how well one colour stands out from another. The only state is
 * one style object kept for reuse by LightPalette. The measuring goes in layers: ReadableOn asks
 * ContrastRatio about each candidate colour, and ContrastRatio compares the RelativeLuminance of
 * its two arguments.
 */
#include "platform/gui/color_schemes.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>

#include <algorithm>
#include <cmath>
#include <memory>

namespace gui {

QPalette LightPalette()
{
    // Fusion's own palette, whatever style the program runs with.
    static const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion ? fusion->standardPalette() : QApplication::style()->standardPalette();
}

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(238, 238, 238);
    const QColor disabled(150, 150, 150);
    const QColor highlight(61, 142, 224);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    p.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 80, 80));
    p.setColor(QPalette::Light, QColor(90, 90, 90));
    p.setColor(QPalette::Midlight, QColor(70, 70, 70));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(30, 30, 30));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(190, 150, 255));
    // The calls above name no colour group and so set a role for all groups at once; the disabled
    // colours must come after them or they would be overwritten.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return p;
}

double RelativeLuminance(const QColor& color)
{
    // Undoes the sRGB encoding, since the weights below hold only for linear light. They sum to 1,
    // so white gives 1 and black 0.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& color, const QColor& background, double ratio)
{
    if (ContrastRatio(color, background) >= ratio)
        return color;
    const auto mix = [&color](const QColor& end, double t) {
        return QColor::fromRgbF(static_cast<float>(color.redF() + (end.redF() - color.redF()) * t),
                                static_cast<float>(color.greenF() + (end.greenF() - color.greenF()) * t),
                                static_cast<float>(color.blueF() + (end.blueF() - color.blueF()) * t));
    };
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    // Moves in steps of 5 % and tries white before black at each, so the smallest sufficient step
    // wins and white wins a tie. Mixed colours come back opaque.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        for (const QColor& end : {white, black}) {
            const QColor mixed = mix(end, t);
            if (ContrastRatio(mixed, background) >= ratio)
                return mixed;
        }
    }
    // Step 20 has already tried pure white and black, so this is reached only when neither meets
    // the ratio. For 4.5 one of them does on every background.
    return ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
}

} // namespace gui

/*
 * Turns a panel font description into a QFont, converting the description's signed height into a
 * pixel size.
 */
#include "gl/PanelFont.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

QFont ToQFont(const TFontDescription& description, bool antialiased)
{
    QFont font(description.Name);
    font.setStyleStrategy(antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    if (description.Height < 0) {
        font.setPixelSize(-description.Height);
    } else if (description.Height > 0) {
        // A cell height: scale the em so that ascent plus descent fit it.
        font.setPixelSize(description.Height);
        const double cell = QFontMetricsF(font).height();
        // For example, a Height of 20 whose cell measures 23 pixels at 20 px gives 20·20/23 ≈
        // 17.4, so 17 px. The size is never below 1, and a zero cell keeps the first size.
        if (cell > 0.0)
            font.setPixelSize(
                std::max(1, static_cast<int>(std::lround(description.Height * description.Height / cell))));
    }
    return font;
}

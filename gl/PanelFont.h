// A font as the panel's font properties describe it (face name, height in
// the Windows sense, character set) and the Qt font that draws it.
#pragma once

#include <QFont>
#include <QString>

inline constexpr int AnsiCharSet = 0;

struct TFontDescription {
    QString Name = QStringLiteral("Arial");
    // Negative: the characters' em height in pixels; positive: the whole
    // cell's height (ascent plus descent); 0: the toolkit's default size.
    int Height = -9;
    // Kept for the description only: character codes 0 to 255 are taken as
    // Latin-1, which is what the ANSI set holds for the printable range.
    int CharSet = AnsiCharSet;
};

// `antialiased` off gives the hard-edged glyphs a bitmap font needs.
QFont ToQFont(const TFontDescription& description, bool antialiased);

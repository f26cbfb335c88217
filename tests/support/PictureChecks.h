#pragma once

// Checks on pictures of windows that a person would make by eye: is the text readable on what is
// behind it, where does the ink start, how often does a line of text show.

#include <QColor>
#include <QImage>
#include <QRect>

namespace vlktest {

// The contrast ratio of two colours as the web's accessibility guidelines define it: 1 for equal
// colours up to 21 for black on white; 4.5 is the least for normal text.
double contrastRatio(const QColor& AFirst, const QColor& ASecond);

struct TextContrast {
    QColor background; // the colour most of the area has
    QColor text; // of the pixels unlike the background, the one that stands out most
    double ratio = 1.0;
    int inkPixels = 0; // pixels clearly unlike the background
};
// The text in AArea of APicture against what is behind it. Keep borders, icons and check boxes out
// of the area: their pixels would count as text.
TextContrast textContrast(const QImage& APicture, const QRect& AArea);

// The smallest rectangle around the pixels of AArea that differ from ABackground by more than
// ATolerance in some channel, in APicture's coordinates; empty when there are none.
QRect inkBounds(const QImage& APicture, const QRect& AArea, const QColor& ABackground, int ATolerance = 40);

// How many separate bands of rows in AArea hold ink (rows with ink split by rows without): two
// lines of text far apart count two.
int inkBands(const QImage& APicture, const QRect& AArea, const QColor& ABackground, int ATolerance = 40);

} // namespace vlktest

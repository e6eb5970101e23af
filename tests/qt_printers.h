// Readable gtest output for Qt strings and rectangles.
#pragma once

#include <ostream>
#include <QRect>
#include <QSize>
#include <QString>

// Overloads that gtest finds by argument type, so that failed comparisons show quoted text and
// plain coordinates in place of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A rectangle at 1, 2 of size 30 by 40 prints as 1,2 30x40.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << 'x' << s.height(); }

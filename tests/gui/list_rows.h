#pragma once
// Reading a result list back as the user sees it: one column's texts from
// top to bottom, or one row's texts from left to right, so that a test
// compares a whole row (or column) at once and a failure shows all of it.

#include "views/result_list.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <ostream>

// Readable texts in failure messages (found by argument lookup, so global).
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace quarrion::test {

inline QStringList column(const ResultList& list, int c) {
    QStringList out;
    for (std::int64_t r = 0; r < list.rowTotal(); ++r) out << list.text(r, c);
    return out;
}

inline QStringList rowTexts(const ResultList& list, std::int64_t row) {
    QStringList out;
    for (int c = 0; c < list.rows().columnCount(); ++c) out << list.text(row, c);
    return out;
}

}  // namespace quarrion::test

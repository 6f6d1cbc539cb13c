#pragma once
// Paths are bytes (Linux names need not be valid UTF-8); Qt shows text. The
// first and last here are the only crossings: keys and paths stay bytes
// everywhere else.

#include <QFile>
#include <QString>

#include <string>

namespace quarrion {

// The text shown for path bytes; invalid UTF-8 shows as replacement
// characters (display only: never turn it back into a path).
inline QString displayText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Text shown beside other text, isolated (U+2068 FIRST STRONG ISOLATE ...
// U+2069 POP DIRECTIONAL ISOLATE): bidirectional controls in a name (U+202E
// RIGHT-TO-LEFT OVERRIDE) then cannot reorder what is shown after it.
inline QString isolatedText(const QString& text) {
    return QChar(0x2068) + text + QChar(0x2069);
}

// The bytes of a path the user typed or chose in a dialog.
inline std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace quarrion

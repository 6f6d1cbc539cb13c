#pragma once
// IniFile: named text values in an INI file ("settings.ini").
//
// Sections and keys compare without regard to letter case. Values are read
// whole, however long. A stored value that names a set, non-empty environment
// variable reads as that variable's value (a stored TEMP yields $TEMP).
// Reads never fail (a missing or unreadable file gives the default). A write
// reads the file first: when it exists but cannot be read, the write changes
// nothing and raises AppError; a write the system refuses leaves the file as
// it was and reports nothing. Every read goes to the file, so changes made by
// another writer are seen.

#include <string>

namespace quarrion {

class IniFile {
public:
    // The full path of the settings file.
    void setPath(const std::string& path) { iniPath_ = path; }

    // The stored text, or defaultValue when the file, section or key is missing.
    std::string value(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;

    // Stores value unchanged, creating the file, section or key as needed.
    // The file is replaced atomically through a new temporary beside it
    // (platform/temporary_file.h), other sections and comments kept. Raises
    // AppError, changing nothing, when the file exists but cannot be read.
    void setValue(const std::string& section, const std::string& key,
                     const std::string& value) const;

private:
    std::string iniPath_;
};

}  // namespace quarrion

#pragma once
// IniFile: named text values in an INI file ("settings.ini").
//
// Sections and keys compare without regard to letter case. Values are read
// whole, however long. A stored value that names a set, non-empty environment
// variable reads as that variable's value (a stored TEMP yields $TEMP).
//
// The file is read once, at the first value asked for or stored after
// setPath, and written once, by save(); copies of an IniFile share what was
// read and stored. It is used only when it is a regular file of at most
// kSettingsFileLimit bytes (platform/own_file.h: never through a link, never
// a FIFO or device); otherwise that is said once through the installed
// message sink (platform/user_messages.h), every value reads as its default
// and save() writes nothing. A file that exists but cannot be read (no
// permission) gives the defaults too, and storing into it raises AppError,
// since a rewrite would drop every other key.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quarrion {

// The largest settings file read: far above any real one (a few hundred
// bytes, a few kilobytes with long exclude patterns).
inline constexpr std::size_t kSettingsFileLimit = 1 << 20;

class IniFile {
public:
    IniFile();

    // The full path of the settings file; forgets what was read and stored.
    void setPath(const std::string& path);

    // The stored text, or defaultValue when the file, section or key is missing.
    std::string value(const std::string& section, const std::string& key,
                      const std::string& defaultValue) const;

    // Stores value unchanged, creating the section or key as needed, for the
    // next save(). Raises AppError, changing nothing, when the file exists
    // but cannot be read.
    void setValue(const std::string& section, const std::string& key, const std::string& value) const;

    // Writes what was stored, when anything was, in one step: a new
    // temporary beside the file (platform/temporary_file.h) renamed over it,
    // other sections and comments kept, with the permissions the file had (a
    // new one: what the umask gives). Raises AppError when the system refuses
    // the write (the file then stays as it was) or the file could not be
    // read; a file that is not used (see above) is left alone.
    void save() const;

private:
    struct Content;
    void load() const;

    std::string iniPath_;
    std::shared_ptr<Content> content_;
};

}  // namespace quarrion

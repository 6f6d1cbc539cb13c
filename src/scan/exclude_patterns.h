#pragma once
// The entries a scan leaves out, as shell patterns (fnmatch): a pattern
// without "/" matches an entry's name, one with "/" its whole path (a
// folder's without its trailing "/"), where "*" and "?" do not match "/".
// Matching is safe from several threads at once.

#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

class ExcludePatterns {
public:
    ExcludePatterns() = default;
    // Empty patterns are dropped.
    explicit ExcludePatterns(const std::vector<std::string>& patterns);

    bool empty() const { return namePatterns_.empty() && pathPatterns_.empty(); }
    // Some pattern needs the entry's whole path, not only its name.
    bool matchesPaths() const { return !pathPatterns_.empty(); }

    // Whether the entry name (NUL-terminated) in the folder at folderPath
    // (without its trailing "/", except for "/" itself) is left out.
    // folderPath is only read when matchesPaths().
    bool excludes(std::string_view folderPath, const char* name) const;

private:
    std::vector<std::string> namePatterns_;
    std::vector<std::string> pathPatterns_;
};

// folderPath and name joined with one "/" between them.
std::string childPath(std::string_view folderPath, std::string_view name);

}  // namespace quarrion

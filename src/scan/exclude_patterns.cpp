/*
 * Splits the patterns once by whether they hold a slash, so that a scan with name patterns alone
 * builds no path per entry.
 */
#include "scan/exclude_patterns.h"

#include <fnmatch.h>

namespace quarrion {

ExcludePatterns::ExcludePatterns(const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        if (pattern.empty()) continue;
        (pattern.find('/') == std::string::npos ? namePatterns_ : pathPatterns_).push_back(pattern);
    }
}

bool ExcludePatterns::excludes(std::string_view folderPath, const char* name) const {
    for (const std::string& pattern : namePatterns_)
        if (fnmatch(pattern.c_str(), name, 0) == 0) return true;
    if (pathPatterns_.empty()) return false;
    const std::string path = childPath(folderPath, name);
    for (const std::string& pattern : pathPatterns_)
        if (fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0) return true;
    return false;
}

std::string childPath(std::string_view folderPath, std::string_view name) {
    std::string path;
    path.reserve(folderPath.size() + name.size() + 1);
    path.append(folderPath);
    // The root already ends in a slash: "/" and "etc" give "/etc", while "/usr" and "lib" give
    // "/usr/lib".
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

}  // namespace quarrion

#include "settings/ini_file.h"

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/temporary_file.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

namespace quarrion {
namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "[name]" gives name; anything else nothing.
std::optional<std::string> sectionName(const std::string& line) {
    const std::string t = trimmed(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return trimmed(t.substr(1, t.size() - 2));
    return std::nullopt;
}

// "key=value" gives key (trimmed); comments and other lines nothing.
std::optional<std::string> keyName(const std::string& line) {
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return trimmed(line.substr(0, eq));
}

std::string valueOf(const std::string& line) {
    std::string value = trimmed(line.substr(line.find('=') + 1));
    // A value wrapped in matching quotes is read without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// The file's lines; none when it does not exist. error becomes the errno of
// a file that exists but cannot be read whole (0 otherwise).
std::vector<std::string> readLines(const std::string& path, int& error) {
    std::string text;
    error = readWholeFile(path, text);
    if (error == ENOENT || error == ENOTDIR) error = 0;  // no file there
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::string IniFile::value(const std::string& section, const std::string& key,
                                       const std::string& defaultValue) const {
    int unreadable = 0;
    const auto lines = readLines(iniPath_, unreadable);
    std::optional<std::string> found;
    bool inSection = false;
    for (const auto& line : lines) {
        if (auto name = sectionName(line)) {
            inSection = sameName(*name, section);
        } else if (inSection) {
            auto k = keyName(line);
            if (k && sameName(*k, key)) {
                found = valueOf(line);
                break;
            }
        }
    }
    if (!found) return defaultValue;
    if (!found->empty()) {
        const char* env = std::getenv(found->c_str());
        if (env && *env) return env;
    }
    return *found;
}

void IniFile::setValue(const std::string& section, const std::string& key,
                                 const std::string& value) const {
    if (iniPath_.empty()) return;
    int unreadable = 0;
    auto lines = readLines(iniPath_, unreadable);
    // Rewriting a file that could not be read would drop every other key.
    if (unreadable) throw systemError(unreadable, "cannot read the settings file " + iniPath_);
    const std::string entry = key + "=" + value;

    bool inSection = false, done = false;
    size_t sectionEnd = std::string::npos;  // line after the last line of our section
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (auto name = sectionName(lines[i])) {
            if (inSection) break;
            inSection = sameName(*name, section);
            if (inSection) sectionEnd = i + 1;
        } else if (inSection) {
            auto k = keyName(lines[i]);
            if (k && sameName(*k, key)) {
                lines[i] = entry;
                done = true;
            } else if (!trimmed(lines[i]).empty()) {
                sectionEnd = i + 1;
            }
        }
    }
    if (!done) {
        if (sectionEnd == std::string::npos) {
            if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + static_cast<long>(sectionEnd), entry);
        }
    }

    std::ostringstream text;
    for (const auto& line : lines) text << line << '\n';
    try {
        TemporaryFile file(iniPath_, kUmaskFileMode);
        file.write(text.str());
        file.commit();
    } catch (const AppError&) {
        // A write the system refuses leaves the file as it was, unreported.
    }
}

}  // namespace quarrion

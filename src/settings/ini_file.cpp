/*
 * Keeps the settings file in memory as its raw lines and answers every lookup by scanning them, so
 * comments and unknown sections survive a rewrite. The value, setValue and save methods each call
 * load first, which reads the file on the first call and records the outcome in the shared
 * Content. Edits change only those lines and set a flag; save puts the whole list into a temporary
 * that replaces the file. The methods can be const because they change what content_ points to,
 * not the pointer.
 */
#include "settings/ini_file.h"

#include "platform/errors.h"
#include "platform/own_file.h"
#include "platform/temporary_file.h"
#include "platform/user_messages.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

namespace quarrion {
namespace {

// The sizes are compared first because strncasecmp looks at only a.size() characters: "key" would
// otherwise match "keys".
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
    // The closing bracket must be the last character after trimming: "[ User ]" gives "User",
    // while "[User] ; note" is no section line.
    const std::string t = trimmed(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return trimmed(t.substr(1, t.size() - 2));
    return std::nullopt;
}

// "key=value" gives key (trimmed); comments and other lines nothing.
std::optional<std::string> keyName(const std::string& line) {
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') return std::nullopt;
    // Only the first '=' divides the line, so "a=b=c" has the key "a" and the value "b=c".
    const auto eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return trimmed(line.substr(0, eq));
}

// The line must contain '=', so callers ask keyName first. Without one, npos + 1 wraps to 0 and
// the whole line would come back as the value.
std::string valueOf(const std::string& line) {
    std::string value = trimmed(line.substr(line.find('=') + 1));
    // A value wrapped in matching quotes is read without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // CRLF files lose their CR here, and save() ends each line with LF alone.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Reads at most limit + 1 bytes of fd into text; 0 or the errno of the read.
int readAtMost(int fd, std::size_t limit, std::string& text) {
    char buffer[1 << 14];
    // The loop ends once text has passed the limit, possibly by most of a buffer, so the caller
    // tests for larger than the limit, not for an exact size.
    while (text.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            // A signal interrupted the read before any data came; this is no failure, so it is
            // tried again.
            if (errno == EINTR) continue;
            return errno;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace

struct IniFile::Content {
    bool loaded = false;
    std::vector<std::string> lines;
    int unreadable = 0;   // errno of a file that is there but cannot be read
    bool refused = false; // there, but no regular file or too large: not used
    mode_t mode = 0;      // the permissions of the file read; 0: no file
    // Set by setValue and cleared only after a successful commit, so a save() that raised can be
    // repeated.
    bool changed = false;
};

IniFile::IniFile() : content_(std::make_shared<Content>()) {}

void IniFile::setPath(const std::string& path) {
    iniPath_ = path;
    // A new Content rather than a cleared one: copies made earlier go on using the old one with
    // their old path.
    content_ = std::make_shared<Content>();
}

void IniFile::load() const {
    Content& content = *content_;
    if (content.loaded) return;
    // Set before the attempt, so a failed or refused read is not repeated and its message is not
    // shown again by later calls.
    content.loaded = true;
    if (iniPath_.empty()) return;
    std::string problem;
    const int fd = openOwnFile(iniPath_, O_RDONLY);
    if (fd < 0) {
        // A missing file leaves the list empty and no flag set, so setValue and save() can go on
        // to create it.
        if (errno == ENOENT || errno == ENOTDIR) return;  // no file there
        if (errno == ELOOP || errno == EINVAL) {
            content.refused = true;
            problem = ownFileProblem(errno);
        } else {
            content.unreadable = errno;
            return;
        }
    } else {
        struct stat info {};
        std::string text;
        int err = ::fstat(fd, &info) != 0 ? errno : 0;
        if (!err && static_cast<std::size_t>(info.st_size) <= kSettingsFileLimit)
            err = readAtMost(fd, kSettingsFileLimit, text);
        ::close(fd);
        if (err) {
            content.unreadable = err;
            return;
        }
        // Both sizes count: st_size turns away a large file before any of it is read, and
        // text.size() catches one that grew after fstat.
        if (static_cast<std::size_t>(info.st_size) > kSettingsFileLimit || text.size() > kSettingsFileLimit) {
            content.refused = true;
            problem = "it is larger than " + std::to_string(kSettingsFileLimit >> 20) + " MiB";
        } else {
            content.lines = splitLines(text);
            // Drops the file type bits and keeps what fchmod takes: 0100600 becomes 0600.
            content.mode = info.st_mode & 07777;
            return;
        }
    }
    // Only the two refused cases get here; every other outcome has returned above.
    showError(installedUserMessages(),
              "The settings file " + iniPath_ + " is not used (" + problem + "): the defaults apply.");
}

std::string IniFile::value(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const {
    load();
    std::optional<std::string> found;
    bool inSection = false;
    for (const auto& line : content_->lines) {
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
    // A key with nothing after its '=' gives empty text, not defaultValue, so a caller that needs
    // a value must test for that.
    if (!found) return defaultValue;
    if (!found->empty()) {
        const char* env = std::getenv(found->c_str());
        if (env && *env) return env;
    }
    return *found;
}

void IniFile::setValue(const std::string& section, const std::string& key, const std::string& value) const {
    if (iniPath_.empty()) return;
    load();
    // Rewriting a file that could not be read would drop every other key.
    if (content_->unreadable)
        throw systemError(content_->unreadable, "cannot read the settings file " + iniPath_);
    std::vector<std::string>& lines = content_->lines;
    const std::string entry = key + "=" + value;

    bool inSection = false, done = false;
    size_t sectionEnd = std::string::npos;  // line after the last line of our section
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (auto name = sectionName(lines[i])) {
            // Only the first section of this name is searched. A key found only in a later one
            // gets a new line in the first, which value() then meets before the old line.
            if (inSection) break;
            inSection = sameName(*name, section);
            if (inSection) sectionEnd = i + 1;
        } else if (inSection) {
            auto k = keyName(lines[i]);
            if (k && sameName(*k, key)) {
                // An identical line returns before the changed flag is set, so storing the same
                // values again causes no rewrite.
                if (lines[i] == entry) return;
                lines[i] = entry;
                done = true;
            } else if (!trimmed(lines[i]).empty()) {
                // Blank lines do not move the insertion point, so a new key goes above the gap
                // before the next section. With "[A]", "x=1", "", "[B]" it stays at 2, right after
                // "x=1".
                sectionEnd = i + 1;
            }
        }
    }
    if (!done) {
        if (sectionEnd == std::string::npos) {
            // Sets the new section off with a blank line, unless the file is empty or already ends
            // with one.
            if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + static_cast<long>(sectionEnd), entry);
        }
    }
    content_->changed = true;
}

void IniFile::save() const {
    if (iniPath_.empty()) return;
    load();
    if (content_->unreadable)
        throw systemError(content_->unreadable, "cannot read the settings file " + iniPath_);
    // For a refused file, stored values last only in memory, and the file at the path is not
    // replaced.
    if (content_->refused || !content_->changed) return;
    std::string text;
    for (const auto& line : content_->lines) text += line + '\n';
    // The permissions are put on the temporary before commit(), so the new file already has them
    // when it takes the settings file's name.
    TemporaryFile file(iniPath_, kUmaskFileMode, "the settings file " + iniPath_);
    // A private file stays private, a shared one shared.
    if (content_->mode && ::fchmod(file.descriptor(), content_->mode) != 0)
        throw systemError(errno, "cannot write the settings file " + iniPath_);
    file.write(text);
    file.commit();
    content_->changed = false;
}

}  // namespace quarrion

/*
 * Turns a uid, passed in or read with lstat, into an owner string through getpwuid_r; the cache
 * keeps failed lookups as "unknown" too.
 */
#include "scan/owner_lookup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace quarrion {

std::string shortHostName() {
    char name[256] = {};
    // The byte held back stays zero, so a name cut short is still terminated.
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    std::string host(name);
    return host.substr(0, host.find('.'));
}

const std::string& OwnerLookup::ownerOfUid(uid_t uid) {
    if (auto it = cache_.find(uid); it != cache_.end()) return it->second;
    if (host_.empty()) host_ = shortHostName();

    std::string owner = "unknown";
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no limit to suggest.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    int rc;
    // ERANGE means the record did not fit; any other error ends the loop.
    while ((rc = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (rc == 0 && result) owner = host_ + "\\" + result->pw_name;
    // References into an unordered_map survive rehashing, so earlier results stay valid.
    return cache_.emplace(uid, std::move(owner)).first->second;
}

std::string OwnerLookup::ownerOfPath(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "unknown";
    return ownerOfUid(st.st_uid);
}

OwnerLookup& ownerLookup() {
    static OwnerLookup lookup;
    return lookup;
}

std::string fileOwner(const std::string& path) { return ownerLookup().ownerOfPath(path); }

}  // namespace quarrion

#pragma once
// fileOwner: the owning account of a file or folder as "host\account",
// where host is this machine's short host name. A uid without an account
// gives "unknown"; so does a path that cannot be examined.
//
// Account names are cached per uid, so a scan of a million files costs one
// account lookup per distinct owner.

#include <sys/types.h>

#include <string>
#include <unordered_map>

namespace quarrion {

class OwnerLookup {
public:
    // "host\account" for uid, or "unknown".
    const std::string& ownerOfUid(uid_t uid);
    // The owner of the entry at path (a symbolic link's own owner).
    std::string ownerOfPath(const std::string& path);

private:
    std::unordered_map<uid_t, std::string> cache_;
    std::string host_;
};

// The process-wide lookup used by the scan.
OwnerLookup& ownerLookup();

// ownerLookup().ownerOfPath(path).
std::string fileOwner(const std::string& path);

// The short host name (up to the first "."), the domain part of an owner.
std::string shortHostName();

}  // namespace quarrion

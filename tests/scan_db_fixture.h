#pragma once
// A scan database for the tests: the real template copied into a
// scratch folder, and rows written the way the scan records them.

#include "platform/path_parts.h"
#include "store/scan_database.h"
#include "test_support.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quarrion::test {

struct ScanDbFixture {
    TempDir dir;
    ScanDatabase database;
    ScanDbFixture() { database.recreate(buildDir() + "001.dat", dir / "main.dat"); }

    struct Entry {
        std::string path;  // complete path; a folder's ends in "/"
        std::optional<std::int64_t> size = 0;
        std::string owner;
        std::optional<std::int64_t> modified, accessed;
        std::optional<std::string> extension;  // default: from the name
    };

    // Appends one details row for the entry, as the record writer does.
    void add(const Entry& e) {
        const PathView file(e.path);
        const bool isFolder = e.path.back() == '/';
        Appender& a = database.details();
        a.startRow();
        a.set(kFieldFullPath, std::string(file.pathAfterDrive()));
        a.set(kFieldDrive, std::string(file.drive()));
        a.set(kFieldFileName, isFolder ? std::string(file.lastFolder()) + "/" : std::string(file.fileName()));
        std::optional<std::string> ext = e.extension;
        if (!ext) ext = isFolder ? std::string(kNoExtension) : std::string(file.fileExtension());
        if (ext->empty()) a.setNull(kFieldExtension); else a.set(kFieldExtension, *ext);
        if (isFolder) a.set(kFieldDescription, std::string("File Folder"));
        if (e.size) a.setInt(kFieldSize, *e.size); else a.setNull(kFieldSize);
        if (e.accessed) a.setInt(kFieldDateAccessed, *e.accessed);
        if (e.modified) a.setInt(kFieldDateModified, *e.modified);
        if (!e.owner.empty()) a.set(kFieldOwner, e.owner);
        a.setInt(kFieldDateInserted, 0);
        a.set(kFieldParentFolder, std::string(file.parentFolder()));
        a.setInt(kFieldIsFolder, isFolder ? 1 : 0);
        a.insertRow();
    }
    void file(const std::string& path, std::int64_t size, const std::string& owner = {}) {
        add({path, size, owner, {}, {}, {}});
    }
    void folder(const std::string& path, std::optional<std::int64_t> size) {
        add({path, size, {}, {}, {}, {}});
    }
};

}  // namespace quarrion::test

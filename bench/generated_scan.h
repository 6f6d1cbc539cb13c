/*
 * Fills an already created scan database with rows that depend only on a running number, so two
 * runs with the same row count hold the same data. The fill function walks the folder layout and
 * hands each entry to the row writer, which derives extension, size, dates and owner from that
 * number and counts what it inserted. That count decides when the bulk part stops. No row is
 * written for /data/ or the folders directly below it; a caller that needs them adds them.
 */
#pragma once
// A scan database's rows written straight through the record cursor, laid
// out as a scan leaves them (no walk), for the benchmarks:
//   /data/flat/: 100,000 files. /data/deep/: 100 folders of 1,000 files.
//   /data/wide/: 10,000 folders of 79 files. 1,000,100 rows in all. Then
//   /data/bulk/: folders of 100 folders of 100 files up to `entries` rows.

#include "store/scan_database.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace quarrion::bench {

// Picked by n % 10, whatever the file's name says: file0.dat is recorded as jpg.
inline const char* const kExtensions[] = {"jpg", "JPG", "txt", "pdf", "mp3", "(no extension)", "c", "h", "png", "Png"};
inline const char* const kOwners[] = {"host\\ann", "host\\Ann", "host\\bob", "host\\root", "host\\www-data"};

class RowWriter {
public:
    explicit RowWriter(ScanDatabase& db) : details_(db.details()) {}
    void file(const std::string& folder, const std::string& name, std::int64_t n) {
        write(folder + name, folder, name, kExtensions[n % 10], 1000 + (n * 7919) % 5000000, false, n);
    }
    // The name comes without its slash: "/data/deep/" and "d0" give the path "/data/deep/d0/", the
    // same key its files carry as parent.
    void folder(const std::string& parent, const std::string& name, std::int64_t size, std::int64_t n) {
        write(parent + name + "/", parent, name + "/", "(no extension)", size, true, n);
    }
    std::int64_t rows = 0;

private:
    void write(const std::string& path, const std::string& parent, const std::string& name, const char* ext,
               std::int64_t size, bool isFolder, std::int64_t n) {
        details_.startRow();
        // The drive field holds the leading slash, so "/data/flat/file0.dat" is stored as
        // "data/flat/file0.dat", while the parent folder keeps its slash.
        details_.set(kFieldFullPath, path.substr(1));
        details_.set(kFieldDrive, std::string("/"));
        details_.set(kFieldFileName, name);
        details_.set(kFieldExtension, std::string(ext));
        if (isFolder) details_.set(kFieldDescription, std::string("File Folder"));
        details_.setInt(kFieldSize, size);
        details_.setInt(kFieldDateAccessed, 1136091600 + n * 37);
        details_.setInt(kFieldDateModified, 1136091600 + n * 31);
        details_.set(kFieldOwner, std::string(kOwners[n % 5]));
        details_.setInt(kFieldDateInserted, 1136091600);
        details_.set(kFieldParentFolder, parent);
        details_.setInt(kFieldIsFolder, isFolder ? 1 : 0);
        details_.insertRow();
        ++rows;
    }
    Appender& details_;
};

inline void fill(ScanDatabase& db, std::int64_t entries) {
    RowWriter w(db);
    Transaction t(db.db());
    std::int64_t n = 0;
    for (int i = 0; i < 100000; ++i) w.file("/data/flat/", "file" + std::to_string(i) + ".dat", n++);
    for (int d = 0; d < 100; ++d) {
        const std::string folder = "/data/deep/d" + std::to_string(d) + "/";
        for (int i = 0; i < 1000; ++i) w.file(folder, "f" + std::to_string(i), n++);
        // A nominal size, not the sum of the files above; LL is needed because 2,500,000,000
        // overflows a 32-bit int.
        w.folder("/data/deep/", "d" + std::to_string(d), 1000LL * 2500000, n++);
    }
    for (int d = 0; d < 10000; ++d) {
        const std::string folder = "/data/wide/w" + std::to_string(d) + "/";
        for (int i = 0; i < 79; ++i) w.file(folder, "f" + std::to_string(i) + ".txt", n++);
        w.folder("/data/wide/", "w" + std::to_string(d), 1000LL + (d * 104729LL) % 900000000, n++);
    }
    // The limit is tested between folders, so the total can pass it: 1,000,101 entries give
    // 1,000,202 rows, and fewer than 1,000,100 still give 1,000,100.
    for (int b = 0; w.rows < entries; ++b) {
        const std::string bulk = "/data/bulk/b" + std::to_string(b) + "/";
        for (int c = 0; c < 100 && w.rows < entries; ++c) {
            const std::string folder = bulk + "c" + std::to_string(c) + "/";
            for (int i = 0; i < 100; ++i) w.file(folder, "g" + std::to_string(i) + ".bin", n++);
            w.folder(bulk, "c" + std::to_string(c), 100LL * 2500000, n++);
        }
        w.folder("/data/bulk/", "b" + std::to_string(b), 10000LL * 2500000, n++);
        // Every tenth bulk folder, up to 101,010 rows, ends a batch, which keeps one transaction
        // from growing with the row count.
        if (b % 10 == 9) {
            db.db().commit();  // t commits the last batch
            db.db().begin();
        }
    }
    t.commit();
    std::printf("database: %lld rows\n", static_cast<long long>(w.rows));
}

}  // namespace quarrion::bench

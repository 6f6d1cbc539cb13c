#pragma once
// FolderFiguresSink: takes the figures of each folder a fresh walk records,
// as the walk records it (see scan_row_writer.h), so that whoever needs
// them (the history store) reads nothing back from the scan database.

#include <cstdint>
#include <string_view>

namespace quarrion {

class FolderFiguresSink {
public:
    virtual ~FolderFiguresSink() = default;
    // A folder's row was stored with these sizes; files counts the file rows
    // stored at any depth below it, through the folders whose rows were
    // stored. The walked folder comes last; a root (no row) comes too, with
    // the sums of the rows directly in it. Called on the walking thread;
    // folderKey is valid during the call only.
    virtual void folderRecorded(std::string_view folderKey, std::int64_t size, std::int64_t allocatedSize,
                                std::int64_t files) = 0;
    // The walk is careful (rows kept from earlier walks count): no figures
    // follow, they are to be read from the scan database once it has ended.
    virtual void figuresNotGiven() = 0;
};

}  // namespace quarrion

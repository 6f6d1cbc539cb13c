-- The template scan database. The program copies it to the database path at
-- every start; it creates a table itself only where an older file lacks one.
--
-- Paths are stored byte-exact (file names need not be valid UTF-8) and compare
-- exactly: Linux file systems are case-sensitive. Times are Unix seconds
-- (UTC); views turn them into local time when they show them.

PRAGMA page_size = 16384;

CREATE TABLE details (
  idx              INTEGER PRIMARY KEY,   -- grows with every row: the order of recording
  drive            TEXT NOT NULL,         -- "/" or "//server/share/"
  fullPath         TEXT NOT NULL,         -- the rest of the path; a folder's ends in "/"
  -- file: the folder holding it; folder: its parent. Always parentFolder, so
  -- computed when read rather than stored a second time.
  folder           TEXT GENERATED ALWAYS AS (parentFolder) VIRTUAL,
  fileName         TEXT,                  -- file name; a folder's name ends in "/"
  extension        TEXT,                  -- "(no extension)" when none; NULL for a name ending in "."
  description      TEXT,                  -- "File Folder" on folder rows
  size             INTEGER,               -- bytes; a folder's is its recorded subtree's sum
  dateAccessed     INTEGER,
  dateModified     INTEGER,
  owner            TEXT,                  -- "host\account" when owner lookup is on
  dateInserted     INTEGER,
  parentFolder     TEXT,                  -- complete path of the holding folder, ending in "/"
  isFolder         INTEGER NOT NULL,
  scanCompleteTime INTEGER,               -- set when a walk of this folder ran to its end
  -- bytes on disk (st_blocks x 512); a folder's is its own blocks plus its
  -- recorded subtree's; a file with several hard links counts at the first
  -- path the walk met only (0 at the others). NULL in files loaded from
  -- before the column.
  allocatedSize    INTEGER,
  -- What an ncdu export needs beyond the sizes; NULL where it does not
  -- apply and in files from before the columns.
  ownSize          INTEGER,               -- a folder's own apparent size (st_size of the folder itself)
  device           INTEGER,               -- st_dev of a folder, and of a file with several hard links
  inode            INTEGER,               -- st_ino of a file with several hard links
  links            INTEGER,               -- st_nlink of a file with several hard links
  entryKind        TEXT                   -- 'link' (symbolic link) or 'special' (FIFO, socket, device); NULL for a regular file or a folder
);

-- Row identity. An index of its own rather than a table constraint, so that a
-- scan into an empty table can leave it out while it writes and build it once
-- at its end (the rows of one walk cannot collide).
CREATE UNIQUE INDEX details_path ON details (drive, fullPath);

-- Children of a folder: the walker's sums, the file list, the chart.
CREATE INDEX details_parentFolder ON details (parentFolder);

-- The subfolders of a folder with both their sizes, without reading their
-- table rows (a folder of 10,000 subfolders has them on as many pages): the
-- chart. Folder rows only, so it costs a scan little.
CREATE INDEX details_subfolders ON details (parentFolder, drive, fullPath, size, allocatedSize, isFolder) WHERE isFolder = 1;

-- Files with several hard links: the row whose allocatedSize holds the file's
-- blocks (its other paths store 0), by path, with the file's device and inode.
-- A walk that keeps earlier rows starts from those still there. Created when
-- missing in files from before it.
CREATE TABLE linkHolders (
  drive    TEXT NOT NULL,
  fullPath TEXT NOT NULL,
  device   INTEGER NOT NULL,
  inode    INTEGER NOT NULL,
  PRIMARY KEY (drive, fullPath)
) WITHOUT ROWID;

-- Where rows may lie below a folder without a row of its own (a walk ended
-- early, or failed part way through a folder): the folders from topFolder down
-- to deepestFolder, or with no deepestFolder any folder at or below topFolder.
-- A walk that knows every other folder below holds a row reads only these.
CREATE TABLE unrecordedFolders (
  topFolder     TEXT NOT NULL,
  deepestFolder TEXT
);

CREATE TABLE nodes (
  nodeIndex   INTEGER,
  nodeKey     TEXT,
  expanded    INTEGER,
  selected    INTEGER,
  parentIndex INTEGER,
  nodeText    TEXT,
  nodeTag     TEXT,
  parentKey   TEXT
);

-- Totals of the files at any depth below a folder, by extension and by owner:
-- what grouping those details rows gives (letter case ignored), kept so that
-- the totals of a big folder need not visit every row below it. groupKey is
-- the value with ASCII letters lower-cased ('' for none), shown one spelling
-- of it as stored; totalSize sums size, totalAllocatedSize allocatedSize
-- (nulls as 0). Only folders with many files below get rows; whatever
-- changes the rows below a folder keeps its totals equal or deletes them.
CREATE TABLE extensionTotals (
  folder    TEXT NOT NULL,                -- complete folder path ending in "/"
  groupKey  TEXT NOT NULL,
  shown     TEXT,
  totalSize INTEGER NOT NULL,
  totalAllocatedSize INTEGER NOT NULL DEFAULT 0,
  fileCount INTEGER NOT NULL,
  PRIMARY KEY (folder, groupKey)
) WITHOUT ROWID;

CREATE TABLE ownerTotals (
  folder    TEXT NOT NULL,
  groupKey  TEXT NOT NULL,
  shown     TEXT,
  totalSize INTEGER NOT NULL,
  totalAllocatedSize INTEGER NOT NULL DEFAULT 0,
  fileCount INTEGER NOT NULL,
  PRIMARY KEY (folder, groupKey)
) WITHOUT ROWID;

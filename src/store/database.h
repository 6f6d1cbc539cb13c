#pragma once
// The database engine layer: a small face over SQLite with the operations the
// program relies on. Every value reaches a statement as a bound parameter.
//
//   Database    open, execute (optionally failing on error), close
//   RowCursor   a forward-only cursor over a select (or a whole table)
//   Appender    startRow / field assignments / insertRow on one table, through one
//               prepared insert kept for its lifetime; a second row for a
//               unique key raises DuplicateKeyError
//   RowBatch    the same, holding rows and storing several per insert
//
// Failures raise DatabaseError (an AppError numbered kErrDatabase) carrying
// SQLite's message; DuplicateKeyError is numbered kErrDuplicateKey.

#include "platform/errors.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quarrion {

// A field value: null, integer, real or text (text is bytes, kept exactly).
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

bool isNull(const Value& v);
// The value as text: null gives "", numbers their decimal form.
std::string valueText(const Value& v);
// The value as an integer: null and non-numbers give 0.
std::int64_t valueInt(const Value& v);
double valueReal(const Value& v);

// The longest text or blob a statement reads or writes: more than any path
// (65,536 folders deep of names of 255 bytes) or name a scan records.
constexpr int kLongestValueBytes = 16 << 20;

class DatabaseError : public AppError {
public:
    DatabaseError(int number, int engineCode, const std::string& message)
        : AppError(number, message), engineCode_(engineCode) {}
    int engineCode() const noexcept { return engineCode_; }

private:
    int engineCode_;
};

class DuplicateKeyError : public DatabaseError {
public:
    DuplicateKeyError(int engineCode, const std::string& message)
        : DatabaseError(kErrDuplicateKey, engineCode, message) {}
};

// One prepared statement. Text bound with bindView must stay alive until the
// next step() or reset(); bind() copies.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    // Parameters are numbered from 1.
    void bind(int index, const Value& value);
    void bindView(int index, std::string_view text);
    void bindInt(int index, std::int64_t value);
    void bindNull(int index);
    void bindAll(const std::vector<Value>& values);
    void clearBindings();

    // Runs to the next row: true when a row is there. Raises on failure.
    bool step();
    // Runs to completion, ignoring any rows.
    void run();
    // run(), then reset(), also when it fails.
    void runAndReset();
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    Value column(int column) const;
    std::int64_t columnInt(int column) const;
    std::string columnText(int column) const;
    // The column's text without a copy: valid until the next step() or
    // reset() (empty for null).
    std::string_view columnView(int column) const;
    bool columnIsNull(int column) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    [[noreturn]] void fail(int rc) const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A forward-only cursor over the rows of a select statement: eof, next,
// rowCount, fields. It stands on the first row once constructed.
class RowCursor {
public:
    RowCursor(sqlite3* db, std::string sql, std::vector<Value> params);

    bool eof() const { return eof_; }
    void next();
    // The number of rows the query gives, whatever the position.
    std::int64_t rowCount();

    Value field(const std::string& name) const;  // null for an empty column
    Value field(int column) const;
    int fieldCount() const;

private:
    sqlite3* db_;
    std::string sql_;
    std::vector<Value> params_;
    std::unique_ptr<Statement> stmt_;
    bool eof_ = true;
};

// Appends rows to one table: startRow, set the fields, insertRow.
class Appender {
public:
    Appender(sqlite3* db, const std::string& table, const std::vector<std::string>& columns);

    void startRow();  // starts a row with every field null
    // Field positions follow the column list given at construction.
    void set(int field, const Value& value) { stmt_.bind(field + 1, value); }
    void setView(int field, std::string_view text) { stmt_.bindView(field + 1, text); }
    void setInt(int field, std::int64_t value) { stmt_.bindInt(field + 1, value); }
    void setNull(int field) { stmt_.bindNull(field + 1); }
    // Stores the row; raises DuplicateKeyError for a second row of a unique key.
    void insertRow();

private:
    Statement stmt_;
};

// Appends rows to one table several at a time: each row's values are copied
// and held, and once rowsPerInsert rows are held one prepared multi-row insert
// stores them; flush() stores what is held by one insert of that many rows.
// Rows with long texts are stored sooner: once the held texts pass
// kMostHeldTextBytes (a chain of folders thousands deep has paths of tens of
// kilobytes), so that what is held stays a few of them, not rowsPerInsert.
// Rows are stored in the order they were ended, so an INTEGER PRIMARY KEY
// numbers them as one insert per row would. With rowsPerInsert 1 each row is
// stored as it ends.
class RowBatch {
public:
    static constexpr size_t kMostHeldTextBytes = 64 * 1024;
    RowBatch(sqlite3* db, const std::string& table, const std::vector<std::string>& columns, int rowsPerInsert);
    ~RowBatch();
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    int rowsPerInsert() const { return rowsPerInsert_; }
    // Takes effect once no row is held.
    void setRowsPerInsert(int rows);

    void startRow();  // every field null
    // Field positions follow the column list given at construction.
    void setView(int field, std::string_view text);  // copied
    void setInt(int field, std::int64_t value);
    void setNull(int field);
    // Ends the row; stores the held rows when rowsPerInsert are held, or
    // their texts pass kMostHeldTextBytes (see flush).
    void endRow();
    // Stores every held row by one insert. An insert that fails stores none
    // of its rows (SQLite undoes a failed statement whole): they stay held
    // and the error is raised.
    void flush();
    // Stores the held rows by one insert each; a row whose insert fails is
    // dropped, and failed is called with its failure.
    void flushOneByOne(const std::function<void(const std::exception& failure)>& failed);
    void dropHeldRows();
    int heldRows() const { return held_; }

private:
    struct Field {
        enum Kind : unsigned char { Null, Int, Text } kind = Null;
        std::int64_t number = 0;  // Int: the value; Text: the offset into texts_
        std::uint32_t length = 0;
    };
    Statement& insertFor(int rows);
    void store(int first, int count);

    sqlite3* db_;
    std::string table_;
    std::vector<std::string> columns_;
    int rowsPerInsert_;
    int held_ = 0;  // rows ended and held
    std::vector<Field> fields_;  // held rows' fields, then the row being set
    std::string texts_;
    std::map<int, Statement> inserts_;  // by number of rows
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // OpenDatabase: opens (creating if needed) the file at path. No value
    // read or written through a connection may be longer than
    // kLongestValueBytes: a crafted file's endless path fails its statement
    // (SQLite's "string or blob too big") instead of filling memory. Every
    // connection has the SQL aggregate sizesum(x): sum(x) whose total stays at
    // the largest (or smallest) 64-bit integer instead of failing with an
    // integer overflow; null when no x is; and the function casefold(x): x's
    // text with its letter case folded (foldCase, platform/case_folding.h),
    // null for null. A connection that only one thread ever uses may leave out the engine's per-call lock
    // (oneThread); otherwise any thread may use it.
    // With ownFile, a symbolic link at path is refused (SQLITE_OPEN_NOFOLLOW):
    // the program's own files are never used through one.
    void open(const std::string& path, bool oneThread = false, bool ownFile = false);
    // Opens an existing file for reading only: a missing file raises instead
    // of being created, and the file is never changed.
    void openReadOnly(const std::string& path);
    // openReadOnly for a connection that only ever one thread uses: SQLite
    // then takes no lock of its own around each call (sqlite3_interrupt
    // from another thread still works).
    void openReadOnlyForOneThread(const std::string& path, bool ownFile = false);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    // Runs one statement (or, without parameters, several); any failure raises.
    void execute(std::string_view sql, const std::vector<Value>& params = {});
    // execute for clean-up on a path that is already failing or must not
    // fail: a failure of the statement is passed over (a closed database
    // still raises).
    void executeIgnoringFailure(std::string_view sql);

    // A cursor over the rows of a select statement.
    RowCursor query(const std::string& sql, const std::vector<Value>& params = {});

    // The first column of the first row, null when there is none.
    Value scalar(std::string_view sql, const std::vector<Value>& params = {});

    Statement prepare(std::string_view sql);
    std::unique_ptr<Appender> openAppender(const std::string& table, const std::vector<std::string>& columns);
    std::unique_ptr<RowBatch> openRowBatch(const std::string& table, const std::vector<std::string>& columns,
                                           int rowsPerInsert = 1);

    // Rows changed by the last insert, update or delete.
    std::int64_t changes() const;

    // Transactions. An inner begin/commit pair is a savepoint: its commit
    // keeps its changes for the outer level to commit, its rollback undoes
    // only its own changes. A failed begin counts nothing; a failed outermost
    // commit rolls the transaction back and raises, so no transaction is left
    // open either way.
    void begin();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const { return transactionDepth_ > 0; }

    // For a connection that writes a file in WAL mode while other
    // connections read it: after each commit the log is checkpointed as the
    // engine's own auto-checkpoint would (from 1,000 pages on, never
    // waiting); once it holds logPagesBeforeWait pages, the checkpoint waits
    // up to waitMs for the readers in the log to end, then empties the log
    // and truncates its file. Readers that always overlap, or one long write
    // such as an index build, otherwise keep the log from ever restarting,
    // and it grows with every commit. The connection's busy timeout is 0
    // outside that wait.
    void keepWriteAheadLogShort(int logPagesBeforeWait, int waitMs);
    // While deferred, commits leave the log as it is (no checkpoint, no wait
    // for readers): a walk that was cancelled ends at once, and the next
    // commit or the close copies the log.
    void deferCheckpoints(bool defer) { logLimit_.deferred = defer; }

    // Statements running after the steady clock (tickCountMs) passed
    // untilTickMs are interrupted: they fail with a DatabaseError whose
    // engine code is SQLITE_INTERRUPT (see wasInterrupted), their changes
    // undone. Nothing: no limit.
    void interruptAfter(std::optional<std::int64_t> untilTickMs);
    static bool wasInterrupted(const DatabaseError& error);

    sqlite3* handle() const { return db_; }

private:
    void openWithFlags(const std::string& path, int flags);
    sqlite3* db_ = nullptr;
    std::string path_;
    int transactionDepth_ = 0;
    struct LogLimit {
        int pagesBeforeWait = 0;
        int waitMs = 0;
        bool deferred = false;
    } logLimit_;
    static int checkpointAfterCommit(void* limit, sqlite3* db, const char* schema, int pages);
    std::int64_t interruptTickMs_ = 0;
    static int interruptPastDeadline(void* deadline);
};

// Commits on commit(); rolls back when left without it.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.begin(); }
    ~Transaction() {
        if (!done_) db_.rollback();
    }
    void commit() {
        db_.commit();
        done_ = true;
    }

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace quarrion

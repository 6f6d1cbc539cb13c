/*
 * Puts SQLite behind C++ objects that own their handles and turn engine failures into exceptions.
 * Database opens the connection, gives it its limits and SQL functions, and hands out statements,
 * cursors and row writers that share its raw handle. Values go in through Statement's bind calls
 * and come back through its column calls; RowCursor, Appender and RowBatch are built on that
 * class. A statement is bound, stepped, then reset before it is bound again, since SQLite refuses
 * to bind a running one. Transactions are counted by depth in Database, and the write-ahead log
 * and deadline callbacks read settings stored in the same object.
 */
#include "store/database.h"

#include "platform/case_folding.h"
#include "platform/local_time.h"
#include "platform/size_sum.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quarrion {
namespace {

// With a connection, the code and text come from its most recent failure, so nothing else may use
// the connection between the failing call and this one. Without one, rc alone supplies both.
[[noreturn]] void raise(sqlite3* db, int rc, const std::string& context = {}) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!context.empty()) message = context + ": " + message;
    // The low byte of an extended code is its primary code: a unique violation, 2067, gives 2067 &
    // 0xff = 19, the general constraint error.
    if ((extended & 0xff) == SQLITE_TOOBIG)
        message += " (a value of more than " + std::to_string(kLongestValueBytes >> 20) +
                   " MiB, longer than any path or name)";
    // Compared by the full extended code, because the primary constraint code also covers NOT
    // NULL, CHECK and foreign key failures, which are not duplicates.
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw DuplicateKeyError(extended, message);
    throw DatabaseError(kErrDatabase, extended, message);
}

// Before the engine's first use: no allocation statistics, which would take a
// process-wide lock at every allocation the engine makes.
void configureEngineOnce() {
    // The initialiser of a local static runs once even if several threads open their first
    // database together; the others wait until it has finished.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

// sizesum(x): the sizes' sum, held at the end of the range (see addSizes).
struct SizeSum {
    std::int64_t total = 0;
    bool any = false;
};

void sizeSumStep(sqlite3_context* context, int, sqlite3_value** values) {
    // Nulls are skipped before any state is allocated, so a group holding nothing but nulls
    // reaches the final step without a SizeSum.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) return;
    // SQLite zero-fills this memory on a group's first call and returns the same block afterwards.
    // No constructor runs, so SizeSum's starting state has to be all zero bytes, as it is.
    auto* sum = static_cast<SizeSum*>(sqlite3_aggregate_context(context, sizeof(SizeSum)));
    if (!sum) return sqlite3_result_error_nomem(context);
    sum->total = addSizes(sum->total, sqlite3_value_int64(values[0]));
    sum->any = true;
}

void sizeSumFinal(sqlite3_context* context) {
    // Asking for 0 bytes allocates nothing: the result is null when no step created the state, and
    // the sum is then null rather than 0.
    const auto* sum = static_cast<SizeSum*>(sqlite3_aggregate_context(context, 0));
    if (sum && sum->any)
        sqlite3_result_int64(context, sum->total);
    else
        sqlite3_result_null(context);
}

// casefold(x): the text with its letter case folded (platform/case_folding.h);
// null stays null.
void caseFoldFunction(sqlite3_context* context, int, sqlite3_value** values) {
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    if (!text) return sqlite3_result_error_nomem(context);
    // The byte count is asked for after sqlite3_value_text, which may convert the value to UTF-8;
    // the count then belongs to the converted text.
    const std::string folded = foldCase(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(values[0]))));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since folded is gone when this function
    // returns.
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

std::string valueText(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char text[32];
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". The
        // longest result, with sign, point and a three-digit exponent, is 22 characters and fits
        // the buffer.
        std::snprintf(text, sizeof text, "%.15g", *d);
        return text;
    }
    return {};
}

// Reals lose their fraction toward zero (2.9 gives 2, -2.9 gives -2). Text is read as far as it is
// a number: "12abc" gives 12, "abc" gives 0, and digits beyond 64 bits stop at the nearest limit.
std::int64_t valueInt(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (auto s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

// Integers beyond 2^53 may be rounded, as a double cannot hold them all. Text gives its leading
// number, or 0 without one.
double valueReal(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

// --- Statement ---

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // The length is passed, so sql needs no terminating zero. With no tail pointer taken, just the
    // first statement in the text is compiled. On failure SQLite leaves stmt_ null, so the
    // throwing constructor leaks nothing.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) raise(db, rc, std::string(sql));
}

// Finalizing null does nothing, which is what lets a moved-from Statement be destroyed.
Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this test, a self-move would finalize the very statement it is meant to keep.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

void Statement::fail(int rc) const { raise(db_, rc); }

// Text is copied by SQLite, so value may go away at once. An index outside the statement's
// parameters raises.
void Statement::bind(int index, const Value& value) {
    int rc = SQLITE_OK;
    if (auto s = std::get_if<std::string>(&value))
        rc = sqlite3_bind_text64(stmt_, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (auto i = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(stmt_, index, *i);
    else if (auto d = std::get_if<double>(&value))
        rc = sqlite3_bind_double(stmt_, index, *d);
    else
        rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) fail(rc);
}

void Statement::bindView(int index, std::string_view text) {
    const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail(rc);
}

void Statement::bindInt(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) fail(rc);
}

void Statement::bindNull(int index) {
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) fail(rc);
}

// The value at position 0 goes to parameter 1. More values than parameters raise; parameters past
// the end of the list keep what they had, null on a new statement.
void Statement::bindAll(const std::vector<Value>& values) {
    for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
}

void Statement::clearBindings() { sqlite3_clear_bindings(stmt_); }

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Resetting ends the failed run, so the statement can be bound again and holds no locks. The
    // connection still reports the step's error afterwards, which is what fail() reads.
    sqlite3_reset(stmt_);
    fail(rc);
}

void Statement::run() {
    while (step()) {
    }
}

// A finished statement still has to be reset before its next bind. After a failure step() has
// already reset it, and the second reset changes nothing.
void Statement::runAndReset() {
    try {
        run();
    } catch (...) {
        reset();
        throw;
    }
    reset();
}

void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

Value Statement::column(int column) const {
    // The type is read before any text access, because sqlite3_column_text may convert the value
    // and so change its type. Blobs take the default branch and come back as their bytes.
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, column);
    case SQLITE_NULL: return std::monostate{};
    default: return columnText(column);
    }
}

std::int64_t Statement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::columnText(int column) const { return std::string(columnView(column)); }

std::string_view Statement::columnView(int column) const {
    // Text first, then the byte count, so that the count is that of the UTF-8 form. Taking the
    // length from SQLite also keeps zero bytes inside the text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return {};
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::columnIsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// --- RowCursor ---

RowCursor::RowCursor(sqlite3* db, std::string sql, std::vector<Value> params)
    : db_(db), sql_(std::move(sql)), params_(std::move(params)), stmt_(std::make_unique<Statement>(db_, sql_)) {
    // stmt_ was prepared from the members db_ and sql_, which are declared before it and so
    // already set. The first step is made here, so an empty result is at eof() at once.
    stmt_->bindAll(params_);
    eof_ = !stmt_->step();
}

void RowCursor::next() {
    // Stepping a finished statement again would make SQLite restart the query from its first row,
    // so moving past the end is refused.
    if (!stmt_ || eof_) throw DatabaseError(kErrDatabase, 0, "No current record.");
    eof_ = !stmt_->step();
}

// Runs the whole query a second time in its own statement, leaving the cursor where it is. The SQL
// is wrapped as a subquery, so it must be a single select without a closing semicolon.
std::int64_t RowCursor::rowCount() {
    Statement count(db_, "SELECT count(*) FROM (" + sql_ + ")");
    count.bindAll(params_);
    return count.step() ? count.columnInt(0) : 0;
}

// Searches the columns in order on each call, ignoring ASCII letter case; of two columns with the
// same name the first is returned.
Value RowCursor::field(const std::string& name) const {
    if (!stmt_ || eof_) throw DatabaseError(kErrDatabase, 0, "No current record.");
    for (int c = 0; c < stmt_->columnCount(); ++c)
        if (sqlite3_stricmp(stmt_->columnName(c).c_str(), name.c_str()) == 0) return stmt_->column(c);
    throw DatabaseError(kErrDatabase, 0, "Item not found in this collection: " + name);
}

Value RowCursor::field(int column) const {
    if (!stmt_ || eof_) throw DatabaseError(kErrDatabase, 0, "No current record.");
    return stmt_->column(column);
}

int RowCursor::fieldCount() const { return stmt_ ? stmt_->columnCount() : 0; }

// --- Appender ---

namespace {
// An insert of rows rows of the columns, one parameter per value.
std::string insertStatement(const std::string& table, const std::vector<std::string>& columns, int rows = 1) {
    // Table t with columns a and b and 2 rows gives "INSERT INTO t (a, b) VALUES (?, ?), (?, ?)".
    // Parameters run row by row, the order RowBatch::store binds them in. Names are inserted
    // unquoted, so they must be valid SQL as they stand.
    std::string sql = "INSERT INTO " + table + " (";
    std::string values = "(";
    for (size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
        values += i ? ", ?" : "?";
    }
    values += ")";
    sql += ") VALUES " + values;
    for (int row = 1; row < rows; ++row) sql += ", " + values;
    return sql;
}
}  // namespace

Appender::Appender(sqlite3* db, const std::string& table, const std::vector<std::string>& columns)
    : stmt_(db, insertStatement(table, columns)) {}

// Clearing matters because a reset keeps the bindings: a field left unset would otherwise repeat
// the previous row's value.
void Appender::startRow() {
    stmt_.reset();
    stmt_.clearBindings();
}

void Appender::insertRow() { stmt_.runAndReset(); }

// --- RowBatch ---

RowBatch::RowBatch(sqlite3* db, const std::string& table, const std::vector<std::string>& columns, int rowsPerInsert)
    : db_(db), table_(table), columns_(columns), rowsPerInsert_(std::max(rowsPerInsert, 1)) {
    insertFor(1);  // a table or column that is not there fails here
}

RowBatch::~RowBatch() = default;

// A count below 1 becomes 1. endRow() compares with the new count directly: lowered to 10 with 20
// rows held, the next ended row sends all 21 in one insert.
void RowBatch::setRowsPerInsert(int rows) { rowsPerInsert_ = std::max(rows, 1); }

// The first resize cuts off a row that was started but not ended, the second adds fresh null
// fields. With 3 rows held and 4 columns, the list is cut to 12 fields and grown to 16.
void RowBatch::startRow() {
    const size_t columns = columns_.size();
    fields_.resize(static_cast<size_t>(held_) * columns);
    fields_.resize(fields_.size() + columns);
}

void RowBatch::setView(int field, std::string_view text) {
    // The open row follows the held ones: with 2 rows held and 3 columns, field 1 is at 2 * 3 + 1
    // = 7. startRow() must have made room for it.
    Field& f = fields_[static_cast<size_t>(held_) * columns_.size() + static_cast<size_t>(field)];
    f.kind = Field::Text;
    // An offset is kept instead of a pointer, because appending later texts may move the buffer.
    f.number = static_cast<std::int64_t>(texts_.size());
    f.length = static_cast<std::uint32_t>(text.size());
    texts_.append(text);
}

void RowBatch::setInt(int field, std::int64_t value) {
    Field& f = fields_[static_cast<size_t>(held_) * columns_.size() + static_cast<size_t>(field)];
    f.kind = Field::Int;
    f.number = value;
}

void RowBatch::setNull(int field) {
    fields_[static_cast<size_t>(held_) * columns_.size() + static_cast<size_t>(field)].kind = Field::Null;
}

// The row counts as held before the flush, so if that raises, this row too is still there for
// flushOneByOne() or dropHeldRows().
void RowBatch::endRow() {
    ++held_;
    if (held_ >= rowsPerInsert_ || texts_.size() >= kMostHeldTextBytes) flush();
}

Statement& RowBatch::insertFor(int rows) {
    auto it = inserts_.find(rows);
    if (it == inserts_.end()) it = inserts_.emplace(rows, Statement(db_, insertStatement(table_, columns_, rows))).first;
    return it->second;
}

void RowBatch::store(int first, int count) {
    // The inserts of one row and of rowsPerInsert rows are kept; one of
    // another count (held rows of long texts, the rest at a commit) is
    // prepared for the call only, so that at most two are kept whatever
    // counts come.
    std::optional<Statement> once;
    if (count != 1 && count != rowsPerInsert_) once.emplace(db_, insertStatement(table_, columns_, count));
    Statement& insert = once ? *once : insertFor(count);
    const size_t columns = columns_.size();
    const Field* field = fields_.data() + static_cast<size_t>(first) * columns;
    const int parameters = count * static_cast<int>(columns);
    // Texts are bound without a copy, so texts_ must stay unchanged until the insert has run.
    // Binding all parameters anew on each call replaces pointers left in a kept insert by an
    // earlier batch. An empty text still has a non-null pointer and is stored as text, not null.
    for (int i = 1; i <= parameters; ++i, ++field) {
        if (field->kind == Field::Int)
            insert.bindInt(i, field->number);
        else if (field->kind == Field::Text)
            insert.bindView(i, std::string_view(texts_.data() + field->number, field->length));
        else
            insert.bindNull(i);
    }
    insert.runAndReset();
}

// The rows are dropped after store() has returned; an exception from it skips that and leaves them
// held.
void RowBatch::flush() {
    if (held_ == 0) return;
    store(0, held_);
    dropHeldRows();
}

// Lets one bad row, such as a duplicate key, fail alone after a flush() that stored nothing.
// failed must not throw: the rows would stay held, those already stored among them.
void RowBatch::flushOneByOne(const std::function<void(const std::exception& failure)>& failed) {
    for (int row = 0; row < held_; ++row) {
        try {
            store(row, 1);
        } catch (const std::exception& e) {
            failed(e);
        }
    }
    dropHeldRows();
}

void RowBatch::dropHeldRows() {
    // A row started but not yet ended is discarded too, so startRow() has to come before the next
    // field. Clearing keeps the buffers' memory for the next batch.
    held_ = 0;
    fields_.clear();
    texts_.clear();
    // A row of very long texts leaves no room of its size behind.
    if (texts_.capacity() > 2 * kMostHeldTextBytes) std::string().swap(texts_);
}

// --- Database ---

Database::~Database() { close(); }

void Database::open(const std::string& path, bool oneThread, bool ownFile) {
    openWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (oneThread ? SQLITE_OPEN_NOMUTEX : 0) |
                            (ownFile ? SQLITE_OPEN_NOFOLLOW : 0));
}

void Database::openReadOnly(const std::string& path) { openWithFlags(path, SQLITE_OPEN_READONLY); }

void Database::openReadOnlyForOneThread(const std::string& path, bool ownFile) {
    openWithFlags(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (ownFile ? SQLITE_OPEN_NOFOLLOW : 0));
}

void Database::openWithFlags(const std::string& path, int flags) {
    // Any earlier connection is closed first, and db_ is set at the end, so a failed open leaves
    // the object closed.
    close();
    configureEngineOnce();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually returns a handle even when opening fails, and it must be closed; the
        // message is copied out before that.
        sqlite3_close(db);
        throw DatabaseError(kErrDatabase, rc, "cannot open " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kLongestValueBytes);
    sqlite3_create_function_v2(db, "sizesum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               nullptr, sizeSumStep, sizeSumFinal, nullptr);
    // Functions belong to one connection and are registered at each open. SQLITE_DETERMINISTIC
    // promises equal results for equal input, which SQLite requires of a function used in an index
    // expression.
    sqlite3_create_function_v2(db, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               caseFoldFunction, nullptr, nullptr, nullptr);
    db_ = db;
    path_ = path;
    transactionDepth_ = 0;
}

void Database::close() {
    if (db_) {
        // With statements still alive, sqlite3_close_v2 puts off freeing the connection until the
        // last is finalized, so a Statement or RowCursor may be destroyed after its Database is
        // closed.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    transactionDepth_ = 0;
}

void Database::execute(std::string_view sql, const std::vector<Value>& params) {
    if (!db_) throw DatabaseError(kErrDatabase, 0, "database is not open");
    if (params.empty()) {
        char* message = nullptr;
        // sqlite3_exec needs zero-terminated text, which a string_view does not promise. It stops
        // at the first failing statement; outside a transaction, the earlier ones stay in effect.
        const std::string text(sql);
        const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
        sqlite3_free(message);
        if (rc != SQLITE_OK) raise(db_, rc);
        return;
    }
    Statement stmt(db_, sql);
    stmt.bindAll(params);
    stmt.run();
}

void Database::executeIgnoringFailure(std::string_view sql) {
    if (!db_) throw DatabaseError(kErrDatabase, 0, "database is not open");
    try {
        execute(sql);
    } catch (const DatabaseError&) {
    }
}

RowCursor Database::query(const std::string& sql, const std::vector<Value>& params) {
    if (!db_) throw DatabaseError(kErrDatabase, 0, "database is not open");
    return RowCursor(db_, sql, params);
}

// A null result means either no row or a null in the first one; the caller cannot tell which.
Value Database::scalar(std::string_view sql, const std::vector<Value>& params) {
    Statement stmt = prepare(sql);
    stmt.bindAll(params);
    return stmt.step() ? stmt.column(0) : Value{};
}

Statement Database::prepare(std::string_view sql) {
    if (!db_) throw DatabaseError(kErrDatabase, 0, "database is not open");
    return Statement(db_, sql);
}

std::unique_ptr<Appender> Database::openAppender(const std::string& table, const std::vector<std::string>& columns) {
    if (!db_) throw DatabaseError(kErrDatabase, 0, "database is not open");
    return std::make_unique<Appender>(db_, table, columns);
}

namespace {
// The engine's own auto-checkpoint starts at this many pages in the log.
constexpr int kAutoCheckpointPages = 1000;
}  // namespace

int Database::checkpointAfterCommit(void* limit, sqlite3* db, const char* schema, int pages) {
    // With pagesBeforeWait 4,000, a log of 999 pages is left alone, one of 1,000 to 3,999 gets a
    // passive checkpoint, and from 4,000 on the waiting one runs. A limit below 1,000 has no
    // effect before 1,000 pages. Any result but SQLITE_OK would be reported as an error of the
    // commit.
    const auto& [pagesBeforeWait, waitMs, deferred] = *static_cast<const LogLimit*>(limit);
    if (deferred || pages < kAutoCheckpointPages) return SQLITE_OK;
    if (pages < pagesBeforeWait) {
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    // Readers still in the log are waited for briefly; when they outlast the
    // wait the log is copied as far as they allow, and the next commit tries
    // again. A busy checkpoint is no failure of the commit.
    sqlite3_busy_timeout(db, waitMs);
    sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db, 0);
    return SQLITE_OK;
}

void Database::keepWriteAheadLogShort(int logPagesBeforeWait, int waitMs) {
    if (!db_) throw DatabaseError(kErrDatabase, 0, "database is not open");
    // The deferred flag is carried over. The hook receives the address of logLimit_, so later
    // changes apply without registering again. It replaces SQLite's auto-checkpoint and belongs to
    // this connection: after another open() this must be called again.
    logLimit_ = {logPagesBeforeWait, waitMs, logLimit_.deferred};
    sqlite3_wal_hook(db_, checkpointAfterCommit, &logLimit_);
}

int Database::interruptPastDeadline(void* deadline) {
    return tickCountMs() >= *static_cast<const std::int64_t*>(deadline) ? 1 : 0;
}

void Database::interruptAfter(std::optional<std::int64_t> untilTickMs) {
    if (!db_) throw DatabaseError(kErrDatabase, 0, "database is not open");
    // The callback reads the deadline through a pointer to this member, so it must outlive the
    // call. The deadline applies to later statements as well, until this is called again.
    interruptTickMs_ = untilTickMs.value_or(0);
    // The clock is read every few thousand steps of the engine's program.
    sqlite3_progress_handler(db_, untilTickMs ? 4096 : 0, untilTickMs ? interruptPastDeadline : nullptr,
                             &interruptTickMs_);
}

bool Database::wasInterrupted(const DatabaseError& error) { return (error.engineCode() & 0xff) == SQLITE_INTERRUPT; }

std::unique_ptr<RowBatch> Database::openRowBatch(const std::string& table, const std::vector<std::string>& columns,
                                                 int rowsPerInsert) {
    if (!db_) throw DatabaseError(kErrDatabase, 0, "database is not open");
    return std::make_unique<RowBatch>(db_, table, columns, rowsPerInsert);
}

std::int64_t Database::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

// One savepoint name serves all inner levels, because RELEASE and ROLLBACK TO act on the newest
// savepoint of that name. Three begins run BEGIN, SAVEPOINT, SAVEPOINT and give depth 3.
void Database::begin() {
    // An inner level is a savepoint, so that it can be undone alone. The depth
    // is counted only once the statement succeeded.
    execute(transactionDepth_ == 0 ? "BEGIN" : "SAVEPOINT nested");
    ++transactionDepth_;
}

void Database::commit() {
    if (transactionDepth_ == 0) return;
    if (transactionDepth_ > 1) {
        execute("RELEASE nested");
        --transactionDepth_;
        return;
    }
    try {
        execute("COMMIT");
    } catch (...) {
        // A refused COMMIT leaves the engine's transaction open: end it here so
        // the connection is never left inside a transaction nobody counts.
        rollback();
        // The error's text was copied when it was raised, so the rollback's own use of the
        // connection does not alter it.
        throw;
    }
    transactionDepth_ = 0;
}

void Database::rollback() noexcept {
    // Makes a second call harmless: after a failed outermost commit the depth is already 0 when
    // Transaction's destructor calls this.
    if (transactionDepth_ == 0 || !db_) return;
    // ROLLBACK TO undoes the changes but leaves the savepoint open, hence the RELEASE. If this
    // fails, for instance because SQLite ended the whole transaction itself on a full disk, the
    // code below drops all levels.
    if (transactionDepth_ > 1 &&
        sqlite3_exec(db_, "ROLLBACK TO nested; RELEASE nested", nullptr, nullptr, nullptr) == SQLITE_OK) {
        --transactionDepth_;
        return;
    }
    transactionDepth_ = 0;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace quarrion

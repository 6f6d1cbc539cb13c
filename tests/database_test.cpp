// The engine layer: statements, cursors and the append cursor.
#include "store/database.h"
#include "test_support.h"

#include <sqlite3.h>

#include <filesystem>

namespace quarrion {
namespace {

// Every test starts from a new file in its own temporary directory, where t holds a, b and c with
// ids 1 to 3 and sizes 1 to 3. The tests count on that start: a total of 3 afterwards means a
// change was undone or refused, and the next inserted row gets id 4.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        db.open(dir / "engine.db");
        db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE, size INTEGER)");
        auto append = db.openAppender("t", {"name", "size"});
        for (const auto& [name, size] : std::vector<std::pair<std::string, std::int64_t>>{{"a", 1}, {"b", 2}, {"c", 3}}) {
            append->startRow();
            append->set(0, name);
            append->set(1, std::string(std::to_string(size)));  // text converted by the column
            append->insertRow();
        }
    }
    // Members are destroyed in reverse order, so db goes before the directory that holds its file.
    test::TempDir dir;
    Database db;
};

TEST_F(Engine, ACursorWalksEveryRowAndCountsThem) {
    RowCursor rows = db.query("SELECT * FROM t");
    EXPECT_EQ(rows.fieldCount(), 3);
    EXPECT_THROW(rows.field("nope"), DatabaseError);
    std::vector<std::string> names;
    for (; !rows.eof(); rows.next()) {
        EXPECT_EQ(rows.rowCount(), 3);
        // The column is declared as name, so this lookup also shows that field names match without
        // regard to case.
        names.push_back(valueText(rows.field("NAME")));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_THROW(rows.next(), DatabaseError);
}

TEST_F(Engine, ValuesAreBoundAndTextAssignedToANumberColumnIsConverted) {
    RowCursor rows = db.query("SELECT size FROM t WHERE name = ?", {std::string("b'; DROP TABLE t; --")});
    EXPECT_TRUE(rows.eof());
    // The fixture stored the text "2"; comparing with an integer Value passes because the INTEGER
    // column converted it.
    EXPECT_EQ(db.scalar("SELECT size FROM t WHERE name = ?", {std::string("b")}), Value(std::int64_t{2}));
    EXPECT_TRUE(isNull(db.scalar("SELECT size FROM t WHERE name = 'zzz'")));
}

TEST_F(Engine, ExecuteRaisesAFailureThatTheIgnoringFormPassesOver) {
    EXPECT_THROW(db.execute("INSERT INTO t (name) VALUES (?)", {std::string("a")}), DuplicateKeyError);
    EXPECT_THROW(db.execute("DELETE FROM missing_table"), DatabaseError);
    EXPECT_NO_THROW(db.executeIgnoringFailure("INSERT INTO t (name) VALUES ('a')"));
    EXPECT_NO_THROW(db.executeIgnoringFailure("DELETE FROM missing_table"));
    EXPECT_EQ(valueInt(db.scalar("SELECT count(*) FROM t")), 3);
}

TEST_F(Engine, HeldRowsAreStoredInTheOrderEndedFullBatchesAtOnceAndTheTailByFlush) {
    // Ten rows in batches of 4 make two full batches, stored by endRow, and a tail of 2 that waits
    // for flush.
    auto rows = db.openRowBatch("t", {"name", "size"}, 4);
    std::vector<std::int64_t> heldAfterEach;
    for (int i = 0; i < 10; ++i) {
        rows->startRow();
        // The text is a temporary that ends with this statement, so the batch must have taken its
        // characters in before endRow for the read-back below to match.
        rows->setView(0, "r" + std::to_string(i));
        if (i % 3 == 0)
            rows->setNull(1);
        else
            rows->setInt(1, i);
        rows->endRow();
        heldAfterEach.push_back(rows->heldRows());
    }
    EXPECT_EQ(heldAfterEach, (std::vector<std::int64_t>{1, 2, 3, 0, 1, 2, 3, 0, 1, 2}));
    EXPECT_EQ(valueInt(db.scalar("SELECT count(*) FROM t")), 3 + 8);
    rows->flush();
    RowCursor stored = db.query("SELECT id, name, size FROM t WHERE id > 3 ORDER BY id");
    for (int i = 0; i < 10; ++i, stored.next()) {
        ASSERT_FALSE(stored.eof());
        EXPECT_EQ(valueInt(stored.field(0)), 4 + i);
        EXPECT_EQ(valueText(stored.field(1)), "r" + std::to_string(i));
        EXPECT_EQ(stored.field(2), i % 3 == 0 ? Value() : Value(std::int64_t{i}));
    }
    EXPECT_TRUE(stored.eof());
}

TEST_F(Engine, HeldRowsOfLongTextsAreStoredOnceTheirTextsPassTheLimit) {
    auto rows = db.openRowBatch("t", {"name", "size"}, 50);
    // Names as long as the paths of a chain of folders ten thousand deep.
    const std::string longName(20000, 'd');
    std::vector<std::int64_t> heldAfterEach;
    for (int i = 0; i < 8; ++i) {
        rows->startRow();
        rows->setView(0, longName + std::to_string(i));
        rows->setInt(1, i);
        rows->endRow();
        heldAfterEach.push_back(rows->heldRows());
    }
    // 20 kB each: the fourth passes 64 kB, and so does the eighth.
    EXPECT_EQ(heldAfterEach, (std::vector<std::int64_t>{1, 2, 3, 0, 1, 2, 3, 0}));
    EXPECT_EQ(valueInt(db.scalar("SELECT count(*) FROM t WHERE length(name) > 20000")), 8);
    // The inner query sorts before group_concat joins, so the text shows that the two batches kept
    // the order of endRow.
    EXPECT_EQ(valueText(db.scalar("SELECT group_concat(size, ',') FROM (SELECT size FROM t WHERE id > 3 ORDER BY id)")),
              "0,1,2,3,4,5,6,7");
}

TEST_F(Engine, AFailedInsertOfHeldRowsStoresNoneAndOneByOneStoresAllButTheRefused) {
    auto rows = db.openRowBatch("t", {"name", "size"}, 8);
    // The duplicate stands between two good rows, so a partly applied insert would leave x behind
    // and raise the count to 4.
    for (const char* name : {"x", "a", "y"}) {
        rows->startRow();
        rows->setView(0, name);
        rows->setInt(1, 9);
        rows->endRow();
    }
    EXPECT_THROW(rows->flush(), DuplicateKeyError);
    EXPECT_EQ(valueInt(db.scalar("SELECT count(*) FROM t")), 3);
    // The failed flush keeps its rows, which is what lets flushOneByOne try them again without
    // their being set anew.
    EXPECT_EQ(rows->heldRows(), 3);
    int refused = 0;
    // A refused row is reported to the callback instead of thrown and is then dropped: x and y are
    // stored, a is counted, and none stay held.
    rows->flushOneByOne([&](const std::exception& failure) {
        if (dynamic_cast<const DuplicateKeyError*>(&failure)) ++refused;
    });
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(rows->heldRows(), 0);
    EXPECT_EQ(valueText(db.scalar("SELECT group_concat(name, ',') FROM (SELECT name FROM t ORDER BY id)")),
              "a,b,c,x,y");
}

TEST_F(Engine, ATransactionLeftWithoutCommitRollsBack) {
    {
        Transaction transaction(db);
        db.execute("DELETE FROM t");
    }
    EXPECT_EQ(valueInt(db.scalar("SELECT count(*) FROM t")), 3);
}

TEST_F(Engine, AnInnerTransactionLeftWithoutCommitUndoesOnlyItsOwnChanges) {
    db.begin();
    db.execute("DELETE FROM t WHERE name = ?", {std::string("a")});
    {
        // Nested in the open outer transaction. Its undo brings back b and c but not a, which the
        // outer one deleted before.
        Transaction inner(db);
        db.execute("DELETE FROM t");
    }
    EXPECT_TRUE(db.inTransaction());
    {
        Transaction inner(db);
        db.execute("DELETE FROM t WHERE name = ?", {std::string("b")});
        inner.commit();
    }
    db.commit();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(valueInt(db.scalar("SELECT count(*) FROM t")), 1);
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
}

TEST_F(Engine, ACommitTheEngineRefusesRollsBackAndLeavesNoTransactionOpen) {
    // A deferred foreign key is checked at COMMIT, which the engine then refuses.
    db.execute("PRAGMA foreign_keys=ON");
    db.execute("CREATE TABLE child (parent INTEGER REFERENCES t(id) DEFERRABLE INITIALLY DEFERRED)");
    {
        Transaction transaction(db);
        db.execute("DELETE FROM t");
        // No row of t has id 99, yet the insert passes because the key is deferred; the violation
        // is still outstanding at commit.
        db.execute("INSERT INTO child (parent) VALUES (99)");
        // SQLite leaves the transaction open when COMMIT fails on a deferred key, so an explicit
        // rollback is needed before the checks below can hold.
        EXPECT_THROW(transaction.commit(), DatabaseError);
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
    EXPECT_EQ(valueInt(db.scalar("SELECT count(*) FROM t")), 3);
    // The next transaction starts and commits normally.
    Transaction next(db);
    db.execute("DELETE FROM t WHERE name = ?", {std::string("a")});
    next.commit();
    EXPECT_EQ(valueInt(db.scalar("SELECT count(*) FROM t")), 2);
}

TEST_F(Engine, ABeginTheEngineRefusesCountsNoTransaction) {
    db.execute("BEGIN");  // the engine is already inside a transaction
    EXPECT_THROW(db.begin(), DatabaseError);
    // The raw BEGIN went past begin(), so Database does not know of it, and the refused call must
    // not leave it believing that it is inside a transaction.
    EXPECT_FALSE(db.inTransaction());
    db.execute("ROLLBACK");
}

TEST(WriteAheadLog, TheFirstCommitAfterTheLastReaderInTheLogLeftEmptiesIt) {
    test::TempDir dir;
    const std::string path = dir / "log.db";
    Database writer;
    writer.open(path);
    writer.execute("PRAGMA journal_mode=WAL; CREATE TABLE t (data BLOB)");
    writer.keepWriteAheadLogShort(/*logPagesBeforeWait=*/1500, /*waitMs=*/20);
    const auto logBytes = [&] { return std::filesystem::file_size(path + "-wal"); };
    Database reader;
    reader.openReadOnly(path);
    Statement read = reader.prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(read.step());  // a read transaction, open until the reset

    // One long write, such as an index build, while the reader holds its view.
    writer.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                   "INSERT INTO t SELECT zeroblob(4000) FROM n");
    const auto longWrite = logBytes();
    EXPECT_GT(longWrite, 2000u * 4096u);
    // With the reader still there the commit waits and succeeds; the log stays.
    writer.execute("INSERT INTO t VALUES (1)");
    EXPECT_GE(logBytes(), longWrite);
    // Reset ends the read transaction, after which no reader needs the old view and the next
    // commit can empty the log.
    read.reset();
    writer.execute("INSERT INTO t VALUES (2)");
    // The log is cut to length zero, not deleted: file_size would throw if the file were gone.
    EXPECT_EQ(logBytes(), 0u);
    EXPECT_EQ(valueInt(reader.scalar("SELECT count(*) FROM t")), 2002);
}

}  // namespace
}  // namespace quarrion

// A catalogue shared by several hosts: making and copying whole catalogues
// between a file and a server, many processes writing at once, writers that
// die or lose their connection half-way, and what the engine seam promises
// (IDs never reused, passwords never shown, the schema version checked).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "CatalogueFixture.h"
#include "equipment/ADODatabase.h"
#include "equipment/ADORecordset.h"
#include "equipment/CatalogueAdmin.h"
#include "equipment/CatalogueCsv.h"
#include "equipment/JDBase.h"
#include "equipment/OtherDevices.h"
#include "equipment/Transformer.h"

namespace jdtest {
namespace {

using jdcat::Kind;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The rows of every table as CSV, and the other tables' contents, for comparing two catalogues.
std::string Snapshot() {
    std::string text;
    for (Kind kind : jdcat::AllKinds()) text += jdcat::FormatCsv(jdcat::ReadTable(kind));
    CADODatabase database;
    EXPECT_TRUE(OpenJDDatabase(&database));
    for (const char* query : {"select * from Stock order by Model", "select * from ValueList order by ListName, Position",
                              "select * from Settings order by Name"}) {
        CADORecordset records(&database);
        EXPECT_TRUE(records.OpenRecords(database.GetConnection(), query, 1));
        for (; !records.IsEOF(); records.NextRecord()) {
            for (int c = 0; c < records.GetFieldCount(); ++c) {
                // Columns are read by name; the first row's names come from the schema.
                static const char* const kNames[][13] = {
                    {"Reserved1", "Model", "DeviceNumber", "DeviceName", "Manufacturer", "FactoryNumber", "FactoryDate",
                     "FirstUseDate", "Department", "Place", "Features", "Certificate", "Reserved13"},
                    {"ListName", "Position", "Item"},
                    {"Name", "Value"}};
                const int table = Contains(query, "Stock") ? 0 : Contains(query, "ValueList") ? 1 : 2;
                CString value;
                EXPECT_TRUE(records.ReadField(kNames[table][c], value));
                text += value.str() + "|";
            }
            text += "\n";
        }
    }
    CloseJDDatabase(&database);
    return text;
}

// An empty database on the test server, dropped when the test ends.
class ServerDatabase {
public:
    ServerDatabase() {
        if (TestServerUri().empty()) return;
        static int counter = 0;
        m_name = "jdempty_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        jdsql::Connection connection;
        connection.Open(TestServerUri());
        connection.Execute("CREATE DATABASE " + m_name);
        m_uri = TestServerDatabaseUri(m_name);
    }
    ~ServerDatabase() {
        if (!m_uri.empty()) DropServerCatalogue(m_uri);
    }
    const std::string& uri() const { return m_uri; }

private:
    std::string m_name;
    std::string m_uri;
};

// ------------------------------------------------------------------ init and copy

// Each test has a server catalogue of its own (m_catalogue) and may make a
// catalogue file beside it.
class CatalogueServerTest : public CatalogueTest {
protected:
    jdsql::Engine Engine() const override { return jdsql::Engine::Postgres; }
    std::string NewFile(const std::string& name) {
        const std::string path = *m_dir / name;
        EXPECT_TRUE(jdlib::CreateCatalogueFile(path, SeedDirectory()));
        return path;
    }
};

TEST_F(CatalogueServerTest, InitMakesTheSeedCatalogueOnceAndACopyMovesEverythingBothWays) {
    const std::string file = NewFile("file.db");
    SetCataloguePath(file.c_str());
    const std::string seedSnapshot = Snapshot();

    ServerDatabase server;
    jdcat::InitCatalogue(server.uri());
    SetCataloguePath(server.uri().c_str());
    EXPECT_EQ(Snapshot(), seedSnapshot) << "the server's seed catalogue holds the same records as the file's";
    try {
        jdcat::InitCatalogue(server.uri());
        ADD_FAILURE() << "a second init must not touch the catalogue";
    } catch (const jdcat::CatalogueError& error) {
        EXPECT_TRUE(Contains(error.what(), "already holds a catalogue")) << error.what();
    }

    // Change the file: a model added under an ID of its own, one deleted, a
    // stock row, a list item and the step choice.
    SetCataloguePath(file.c_str());
    jdcat::ImportCsv(Kind::Transformer, "ID,Model,Capacity\n500,KBSG-X/6,640\n", "f.csv", false);
    ASSERT_TRUE(DeleteCatalogueModel(JD_KIND_TRANSFORMER, 3));
    CElectricMotor stock;
    stock.SetDepartment(G("机电科"));
    ASSERT_TRUE(SaveStockRecord(JD_STOCK_KIND, 1, &stock, "KBSG-X/6"));
    ASSERT_TRUE(AddHighVoltage("35000"));
    ASSERT_TRUE(SetStepChoiceFlag(1));
    const std::string changed = Snapshot();
    ASSERT_NE(changed, seedSnapshot);

    // File → server (replacing its seed), then server → a new file.
    const jdcat::CopyResult toServer = jdcat::CopyCatalogue(file, server.uri());
    EXPECT_EQ(toServer.models, 90 + 1 - 1 + 14 + 14);  // seed: 90 transformers, 14 feeder and 14 hv switches
    EXPECT_EQ(toServer.listItems, 26 + 1);
    EXPECT_EQ(toServer.stock, 3);
    EXPECT_EQ(toServer.settings, 1);
    SetCataloguePath(server.uri().c_str());
    EXPECT_EQ(Snapshot(), changed);
    const std::string back = *m_dir / "back.db";
    jdcat::CopyCatalogue(server.uri(), back);
    SetCataloguePath(back.c_str());
    EXPECT_EQ(Snapshot(), changed);

    // IDs go on above every copied one on both, and are never handed out twice.
    for (const std::string& target : {server.uri(), back}) {
        SetCataloguePath(target.c_str());
        CTransformer added;
        added.SetModel("NEW");
        ASSERT_TRUE(SaveCatalogueModel(JD_KIND_TRANSFORMER, 1, &added, 0));
        EXPECT_EQ(added.GetModelId(), 501u) << target;
    }
}

TEST_F(CatalogueServerTest, ACopyThatFailsLeavesTheTargetAsItWas) {
    ServerDatabase server;
    jdcat::InitCatalogue(server.uri());
    SetCataloguePath(server.uri().c_str());
    const std::string before = Snapshot();
    // A hand-edited file: a capacity that is text, which the server's column refuses.
    const std::string file = NewFile("edited.db");
    {
        jdsql::Connection edited;
        edited.Open(file);
        edited.Execute("UPDATE Para_Transformer SET Capacity = 'about 600' WHERE ID = 80");
    }
    try {
        jdcat::CopyCatalogue(file, server.uri());
        ADD_FAILURE() << "the copy must fail";
    } catch (const jdcat::CatalogueError& error) {
        EXPECT_TRUE(Contains(error.what(), "the target was not changed")) << error.what();
    }
    EXPECT_EQ(Snapshot(), before) << "not one table was emptied";
}

TEST_F(CatalogueServerTest, AServerCatalogueOfAnotherSchemaVersionIsRefused) {
    {
        jdsql::Connection connection;
        connection.Open(m_catalogue);
        connection.Execute("UPDATE SchemaVersion SET Version = 7");
    }
    CADODatabase database;
    EXPECT_FALSE(OpenJDDatabase(&database));
    EXPECT_TRUE(Contains(database.GetErrorDescription().str(), "schema version 1 (its version is 7)"))
        << database.GetErrorDescription().str();
}

// ------------------------------------------------------------------ losing the connection

TEST_F(CatalogueServerTest, ALostConnectionMidWriteLeavesNothingAndSaysSo) {
    jdsql::Connection writer;
    writer.Open(m_catalogue);
    const std::string pid = writer.QueryText("SELECT pg_backend_pid()");
    try {
        jdsql::Transaction transaction(writer);
        writer.Execute("INSERT INTO Para_Transformer (Model) VALUES ('HALF')");
        // The server goes away for this host (a network cut looks the same).
        jdsql::Connection admin;
        admin.Open(m_catalogue);
        admin.QueryText("SELECT pg_terminate_backend(" + pid + ")");
        writer.Execute("INSERT INTO Stock (Model) VALUES ('HALF')");
        transaction.Commit();
        ADD_FAILURE() << "the write must fail";
    } catch (const jdsql::Error& error) {
        EXPECT_EQ(jdsql::UnpackSqlState(error.code()), "08006");
        EXPECT_TRUE(Contains(error.what(), "connection to the catalogue server was lost")) << error.what();
        EXPECT_TRUE(Contains(error.what(), "nothing of the unfinished change was written")) << error.what();
    }
    jdsql::Connection reader;
    reader.Open(m_catalogue);
    EXPECT_EQ(reader.QueryText("SELECT COUNT(*) FROM Para_Transformer WHERE Model = 'HALF'"), "0");
}

TEST(CatalogueTargetTest, ServerUrisAreRecognisedAndTheirPasswordsNeverShown) {
    EXPECT_TRUE(jdsql::IsServerTarget("postgresql:///jdcat"));
    EXPECT_TRUE(jdsql::IsServerTarget("postgres://db.office/jdcat"));
    EXPECT_FALSE(jdsql::IsServerTarget("/home/a/postgresql:/x.db"));
    EXPECT_FALSE(jdsql::IsServerTarget("catalogue.db"));
    EXPECT_EQ(jdsql::RedactTarget("postgresql://engineer:s3cret@db.office:5432/jdcat?sslmode=require"),
              "postgresql://engineer:***@db.office:5432/jdcat?sslmode=require");
    EXPECT_EQ(jdsql::RedactTarget("postgresql:///jdcat?user=a&password=s3cret&sslmode=verify-full"),
              "postgresql:///jdcat?user=a&password=***&sslmode=verify-full");
    EXPECT_EQ(jdsql::RedactTarget("postgresql://engineer@db.office/jdcat"), "postgresql://engineer@db.office/jdcat");
    EXPECT_EQ(jdsql::RedactTarget("/tmp/pass:word@x.db"), "/tmp/pass:word@x.db") << "a file path is shown as it is";
    // A server's SQLSTATE survives the trip through the 32-bit error code.
    EXPECT_EQ(jdsql::UnpackSqlState(jdsql::PackSqlState("23505")), "23505");
    EXPECT_EQ(jdsql::UnpackSqlState(jdsql::PackSqlState("42P01")), "42P01");
    EXPECT_EQ(jdsql::UnpackSqlState(14), "") << "an SQLite code is no SQLSTATE";
}

// ------------------------------------------------------------------ many hosts at once

class ConcurrentHostsTest : public CatalogueEngineTest {};

// Runs `work` in `count` child processes; the number of those that exited 0.
int RunProcesses(int count, const std::function<int(int)>& work) {
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) std::_Exit(work(i));
        children.push_back(pid);
    }
    int succeeded = 0;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++succeeded;
    }
    return succeeded;
}

TEST_P(ConcurrentHostsTest, FourProcessesWriting250ModelsEachLoseNoRow) {
    constexpr int kProcesses = 4;
    constexpr int kWrites = 250;
    const int finished = RunProcesses(kProcesses, [&](int host) {
        HeadlessMessageService quiet;
        MessageServiceScope scope(quiet);
        int failures = 0;
        for (int i = 0; i < kWrites; ++i) {
            CTransformer model;
            model.SetModel(CString::Formatted("P%d-%d", host, i));
            model.SetCapacity(i);
            if (!SaveCatalogueModel(JD_KIND_TRANSFORMER, 1, &model, 0)) ++failures;
        }
        return failures == 0 ? 0 : 1;
    });
    EXPECT_EQ(finished, kProcesses);
    CADODatabase database;
    ASSERT_TRUE(OpenJDDatabase(&database));
    CADORecordset records(&database);
    ASSERT_TRUE(records.OpenRecords(database.GetConnection(),
                                    "select ID, Model from Para_Transformer where Model like 'P%' order by ID", 1));
    EXPECT_EQ(records.CountRecords(), static_cast<DWORD>(kProcesses * kWrites));
    std::set<LONG> ids;
    std::set<std::string> models;
    for (; !records.IsEOF(); records.NextRecord()) {
        LONG id = 0;
        CString model;
        ASSERT_TRUE(records.ReadField("ID", id));
        ASSERT_TRUE(records.ReadField("Model", model));
        ids.insert(id);
        models.insert(model.str());
        EXPECT_GT(id, 90) << "above the seed's IDs";
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kProcesses * kWrites));
    EXPECT_EQ(models.size(), static_cast<size_t>(kProcesses * kWrites));
    CloseJDDatabase(&database);
}

TEST_P(ConcurrentHostsTest, AWriterKilledInsideItsTransactionLeavesNoPartOfIt) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string target = m_catalogue;
    const pid_t writer = fork();
    if (writer == 0) {
        // A model and its stock row in one transaction, then the host dies
        // before committing: neither may remain.
        jdsql::Connection connection;
        connection.Open(target);
        jdsql::Transaction transaction(connection);
        connection.Execute("INSERT INTO Para_Transformer (Model, Capacity) VALUES ('KILLED', 630)");
        connection.Execute("INSERT INTO Stock (Model, Place) VALUES ('KILLED', 'x')");
        (void)!write(ready[1], "!", 1);
        pause();
        std::_Exit(0);
    }
    char mark = 0;
    ASSERT_EQ(read(ready[0], &mark, 1), 1);
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    close(ready[0]);
    close(ready[1]);

    // The next host writes at once (the lock the dead one held is gone) and
    // sees nothing of the dead one's work.
    CTransformer next;
    next.SetModel("NEXT");
    ASSERT_TRUE(SaveCatalogueModel(JD_KIND_TRANSFORMER, 1, &next, 0));
    jdsql::Connection reader;
    reader.Open(target);
    EXPECT_EQ(reader.QueryText("SELECT COUNT(*) FROM Para_Transformer WHERE Model = 'KILLED'"), "0");
    EXPECT_EQ(reader.QueryText("SELECT COUNT(*) FROM Stock WHERE Model = 'KILLED'"), "0");
}

TEST_P(ConcurrentHostsTest, AnImportKilledHalfWayIsAllOrNothing) {
    std::string csv = "Model,Capacity\n";
    for (int i = 0; i < 20000; ++i) csv += "BULK-" + std::to_string(i) + "," + std::to_string(i) + "\n";
    const pid_t importer = fork();
    if (importer == 0) {
        HeadlessMessageService quiet;
        MessageServiceScope scope(quiet);
        jdcat::ImportCsv(Kind::Transformer, csv, "bulk.csv", false);
        std::_Exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(importer, SIGKILL);
    int status = 0;
    waitpid(importer, &status, 0);
    jdsql::Connection reader;
    reader.Open(m_catalogue);
    const std::string count = reader.QueryText("SELECT COUNT(*) FROM Para_Transformer WHERE Model LIKE 'BULK-%'");
    EXPECT_TRUE(count == "0" || count == "20000") << count << " rows of 20000";
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentHostsTest, BothEngines(), EngineName);

}  // namespace
}  // namespace jdtest

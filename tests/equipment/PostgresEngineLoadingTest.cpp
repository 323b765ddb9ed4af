// How the PostgreSQL engine's library is found and opened: from beside the
// equipment library, and with a message saying what is missing when it
// cannot be used (the caller's report names the catalogue). The engine itself is tested through every PostgreSQL case
// of the catalogue tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CatalogueFixture.h"
#include "equipment/CatalogueConnection.h"

namespace {

namespace fs = std::filesystem;

// Opens a server catalogue through the engine in `folder`; the message of
// the failure ("" when it opened).
std::string FailureOpening(const std::string& folder, const std::string& uri, int* code = nullptr) {
    try {
        jdsql::OpenPostgresFrom(folder, uri, jdsql::OpenMode::ReadWrite);
    } catch (const jdsql::Error& error) {
        if (code) *code = error.code();
        return error.what();
    }
    return "";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char kUri[] = "postgresql://planner:s3cret@db.example/mine";

TEST(PostgresEngineLoading, TheEngineIsLookedForBesideTheEquipmentLibrary) {
    const fs::path folder = jdsql::EquipmentLibraryFolder();
    EXPECT_EQ(fs::canonical(folder), fs::canonical(fs::path(JD_BINARY_DIR) / "bin"));
    EXPECT_TRUE(fs::exists(folder / jdsql::kPostgresBackendFile)) << "built with the equipment library";
}

TEST(PostgresEngineLoading, WhatIsMissingIsNamedAndThePasswordIsNot) {
    jdtest::TempDir dir;
    // No engine in the folder.
    int code = 0;
    std::string message = FailureOpening(dir.path(), kUri, &code);
    EXPECT_EQ(jdsql::UnpackSqlState(code), "08001") << "a connection that could not be made";
    EXPECT_TRUE(Contains(message, std::string("libjdcatalogue-pg.so is not installed in ") + dir.path())) << message;
    EXPECT_FALSE(Contains(message, "s3cret")) << message;
    EXPECT_TRUE(Contains(message, "catalogue files (SQLite) work without it")) << message;

    // A file of that name that is no library (a broken copy, or one whose
    // libraries are missing: the loader's own words say which).
    { std::ofstream(dir / jdsql::kPostgresBackendFile) << "not a library"; }
    message = FailureOpening(dir.path(), kUri, &code);
    EXPECT_EQ(jdsql::UnpackSqlState(code), "08001");
    EXPECT_TRUE(Contains(message, "the PostgreSQL engine " + (dir / jdsql::kPostgresBackendFile) + " cannot be loaded: "))
        << message;
    EXPECT_TRUE(Contains(message, "it needs the PostgreSQL client library libpq")) << message;
    EXPECT_FALSE(Contains(message, "s3cret")) << message;

    // An engine of another version.
    fs::create_directories(dir / "old");
    fs::copy_file(fs::path(JD_BINARY_DIR) / "bin" / "libjdtest-stale-engine.so",
                  fs::path(dir / "old") / jdsql::kPostgresBackendFile);
    message = FailureOpening(dir / "old", kUri);
    EXPECT_TRUE(Contains(message, "is not a PostgreSQL engine this library can use")) << message;
    EXPECT_TRUE(Contains(message, jdsql::kPostgresBackendEntry)) << message;
}

TEST(PostgresEngineLoading, TheRealEngineIsOpenedAndReportsTheServerItCannotReach) {
    // A server that cannot be there: a socket folder that does not exist.
    // The engine loads, libpq answers, and the password stays hidden.
    jdtest::TempDir dir;
    const std::string uri = "postgresql://planner:s3cret@/mine?host=" + dir.path() + "/nowhere&connect_timeout=2";
    int code = 0;
    const std::string message = FailureOpening(jdsql::EquipmentLibraryFolder(), uri, &code);
    EXPECT_EQ(jdsql::UnpackSqlState(code), "08001");
    EXPECT_TRUE(Contains(message, "cannot connect to the catalogue server postgresql://planner:***@/mine")) << message;
    EXPECT_FALSE(Contains(message, "s3cret")) << message;
    EXPECT_FALSE(Contains(message, "cannot be loaded")) << message;
}

}  // namespace

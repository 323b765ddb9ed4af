#include "equipment/CatalogueConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace jdsql {

std::string UnpackSqlState(int code) {
    const unsigned int bits = static_cast<unsigned int>(code);
    if (!(bits & 0x80000000u)) return std::string();
    std::string state;
    for (size_t i = 0; i < 5; ++i) state += static_cast<char>('0' + ((bits >> (6 * i)) & 0x3Fu));
    return state;
}

bool IsServerTarget(std::string_view target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::string RedactTarget(std::string_view target) {
    std::string text(target);
    if (!IsServerTarget(text)) return text;
    // postgresql://user:secret@host/db: the part between ':' and '@' of the authority.
    const size_t authority = text.find("://") + 3;
    const size_t end = text.find_first_of("/?", authority);
    const size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at != std::string::npos && at >= authority) {
        const size_t colon = text.find(':', authority);
        if (colon != std::string::npos && colon < at) text.replace(colon + 1, at - colon - 1, "***");
    }
    // ...?password=secret&...
    for (size_t p = text.find("password=", authority); p != std::string::npos; p = text.find("password=", p + 1)) {
        if (p > 0 && text[p - 1] != '?' && text[p - 1] != '&') continue;
        const size_t start = p + 9;
        const size_t stop = text.find('&', start);
        text.replace(start, (stop == std::string::npos ? text.size() : stop) - start, "***");
    }
    return text;
}

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;
Connection::~Connection() { Close(); }

void Connection::Open(const std::string& target, OpenMode mode) {
    Close();
    if (target.find('\0') != std::string::npos) throw Error(SQLITE_MISUSE, "the catalogue name contains a zero byte");
    m_impl = IsServerTarget(target) ? OpenPostgres(target, mode) : OpenSqlite(target, mode);
    m_target = RedactTarget(target);
}

void Connection::Close() noexcept {
    m_impl.reset();
    m_target.clear();
}

bool Connection::IsOpen() const { return m_impl != nullptr; }

ConnectionImpl& Connection::impl() const {
    if (!m_impl) throw Error(SQLITE_MISUSE, "the catalogue connection is not open");
    return *m_impl;
}

Engine Connection::engine() const { return impl().engine(); }
void Connection::Execute(std::string_view sql) { impl().Execute(sql); }

std::string Connection::QueryText(std::string_view sql) {
    Statement statement(*this, sql);
    if (!statement.Step()) return std::string();
    return statement.ColumnText(0);
}

int Connection::Changes() const { return m_impl ? m_impl->Changes() : 0; }
long long Connection::SchemaVersion() { return impl().SchemaVersion(); }
bool Connection::HasTable(const std::string& table) { return impl().HasTable(table); }
std::vector<TableColumn> Connection::TableColumns(const std::string& table) { return impl().TableColumns(table); }
void Connection::AfterExplicitIds(const std::string& table) { impl().AfterExplicitIds(table); }

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection& connection, std::string_view sql, bool readOnly) : m_sql(sql) {
    ConnectionImpl& impl = connection.impl();
    if (m_sql.find('\0') != std::string::npos) throw Error(SQLITE_MISUSE, "the statement text contains a zero byte");
    m_impl = impl.Prepare(m_sql, readOnly);
}

Statement::~Statement() = default;

Statement& Statement::Bind(int index, std::int64_t value) {
    m_impl->BindInt64(index, value);
    return *this;
}
Statement& Statement::Bind(int index, double value) {
    m_impl->BindDouble(index, value);
    return *this;
}
Statement& Statement::BindText(int index, std::string_view utf8) {
    m_impl->BindText(index, utf8);
    return *this;
}
Statement& Statement::BindNull(int index) {
    m_impl->BindNull(index);
    return *this;
}
bool Statement::Step() { return m_impl->Step(); }
void Statement::Reset() { m_impl->Reset(); }
void Statement::Run() {
    while (Step()) {
    }
}
bool Statement::IsReadOnly() const { return m_impl->IsReadOnly(); }
int Statement::ColumnCount() const { return m_impl->ColumnCount(); }
std::string Statement::ColumnName(int column) const { return m_impl->ColumnName(column); }
std::string Statement::ColumnDeclaredType(int column) const { return m_impl->ColumnDeclaredType(column); }
StorageClass Statement::ColumnStorage(int column) const { return m_impl->ColumnStorage(column); }
std::int64_t Statement::ColumnInt64(int column) const { return m_impl->ColumnInt64(column); }
double Statement::ColumnDouble(int column) const { return m_impl->ColumnDouble(column); }
std::string Statement::ColumnText(int column) const { return m_impl->ColumnText(column); }
std::string_view Statement::ColumnTextView(int column) const { return m_impl->ColumnTextView(column); }

// ---------------------------------------------------------------- CopyStream

namespace {
// Pieces of about this size go to the server while the next is written, so
// that it parses one while we format another.
constexpr size_t kCopyPiece = 256 * 1024;
}  // namespace

CopyStream::CopyStream(Connection& connection, const std::string& table, const std::vector<std::string>& columns)
    : m_impl(connection.impl()) {
    std::string sql = "COPY " + table + " (";
    for (size_t c = 0; c < columns.size(); ++c) sql += (c ? ", " : "") + columns[c];
    sql += ") FROM STDIN";
    m_impl.CopyBegin(sql);
    m_open = true;
    m_buffer.resize(kCopyPiece + 4096);
}

CopyStream::~CopyStream() {
    if (m_open) m_impl.CopyAbort();
}

// Fields are written straight into the buffer, which grows only for a row
// longer than a piece: a row's fields are a few bytes each, and a call of
// std::string::append for each cost more than the bytes.
char* CopyStream::Room(size_t size) {
    if (m_used + size + 1 > m_buffer.size()) m_buffer.resize(std::max(2 * m_buffer.size(), m_used + size + 1));
    char* out = &m_buffer[m_used];
    if (m_field++) {
        *out++ = '\t';
        ++m_used;
    }
    return out;
}

void CopyStream::Append(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    m_used += text.size();
}

void CopyStream::Null() { Append("\\N"); }

void CopyStream::Integer(std::int64_t value) {
    char* out = Room(24);
    const auto [end, error] = std::to_chars(out, out + 24, value);
    m_used += static_cast<size_t>(end - out);
}

void CopyStream::Real(double value) {
    if (!std::isfinite(value)) {
        Append(std::isnan(value) ? "NaN" : value < 0 ? "-Infinity" : "Infinity");
        return;
    }
    // The shortest text that reads back exactly; the server reads it correctly rounded.
    char* out = Room(40);
    const auto [end, error] = std::to_chars(out, out + 40, value);
    m_used += static_cast<size_t>(end - out);
}

void CopyStream::Number(std::string_view text) { Append(text); }

void CopyStream::Text(std::string_view utf8) {
    // Each byte is at most two when spelt out.
    char* const start = Room(2 * utf8.size());
    char* out = start;
    for (const char c : utf8) {
        const char escaped = c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : 0;
        if (escaped) {
            *out++ = '\\';
            *out++ = escaped;
        } else {
            *out++ = c;
        }
    }
    m_used += static_cast<size_t>(out - start);
}

void CopyStream::EndRow() {
    if (m_used == m_buffer.size()) m_buffer.resize(2 * m_buffer.size());
    m_buffer[m_used++] = '\n';
    m_field = 0;
    if (m_used >= kCopyPiece) {
        m_impl.CopyData(std::string_view(m_buffer.data(), m_used));
        m_used = 0;
    }
}

std::int64_t CopyStream::Finish() {
    if (m_used) m_impl.CopyData(std::string_view(m_buffer.data(), m_used));
    m_used = 0;
    m_open = false;
    return m_impl.CopyEnd();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& connection) : m_connection(connection) {
    m_connection.impl().BeginWrite();
    m_open = true;
}

Transaction::~Transaction() {
    if (m_open && m_connection.IsOpen()) m_connection.impl().Rollback();
}

void Transaction::Commit() {
    m_connection.impl().Commit();
    m_open = false;
}

}  // namespace jdsql

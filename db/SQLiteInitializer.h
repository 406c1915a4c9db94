#pragma once

#include <cstdint>

namespace db {

// Marks the SQLite back-end initialised, with the given mode, while it
// exists. Opening a SQLite connection without one fails with
// db::DbException. Initializers may nest; the mark ends with the last one.
class SQLiteInitializer {
public:
    explicit SQLiteInitializer(int32_t mode);
    ~SQLiteInitializer();
    SQLiteInitializer(const SQLiteInitializer&) = delete;
    SQLiteInitializer& operator=(const SQLiteInitializer&) = delete;

    static bool IsInitialized();
    // The mode of the innermost living initializer; 0 when there is none.
    static int32_t Mode();
    // Throws db::DbException when no initializer is alive.
    static void CheckInitialized();

private:
    int32_t m_previousMode;
};

}  // namespace db

#include "db/SQLiteInitializer.h"

#include <mutex>

#include "db/DbExceptions.h"

namespace db {

namespace {
std::mutex g_mutex;
int32_t g_count = 0;
int32_t g_mode = 0;
}  // namespace

SQLiteInitializer::SQLiteInitializer(int32_t mode) {
    std::lock_guard<std::mutex> lock(g_mutex);
    m_previousMode = g_mode;
    g_mode = mode;
    ++g_count;
}

SQLiteInitializer::~SQLiteInitializer() {
    std::lock_guard<std::mutex> lock(g_mutex);
    --g_count;
    g_mode = g_count == 0 ? 0 : m_previousMode;
}

bool SQLiteInitializer::IsInitialized() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_count > 0;
}

int32_t SQLiteInitializer::Mode() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_mode;
}

void SQLiteInitializer::CheckInitialized() {
    if (!IsInitialized()) {
        throw DbException(
            "SQLite backend is not initialized. Please, ensure SQLiteInitializer object is created "
            "and exists during program lifetime.");
    }
}

}  // namespace db

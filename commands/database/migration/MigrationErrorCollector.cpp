#include "commands/database/migration/MigrationErrorCollector.h"

#include "app/base/Exception.h"
#include "commands/database/ConsoleLogRecord.h"
#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"

namespace {

constexpr int32_t kCollectorWarningLevel = 1;
constexpr int32_t kCollectorErrorLevel = 2;
constexpr int32_t kMigrationFailedCode = 101;

}  // namespace

std::string QuoteEscapedText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

MigrationErrorCollector::MigrationErrorCollector(std::string topic) : m_topic(std::move(topic)) {
    Settings settings;
    ConfigFile::ReadSection("SqlMigration", settings);
    m_continueOnError = settings.GetEntry("ErrorCollectingMode").GetInt(0) != 0;
}

void MigrationErrorCollector::ReportWarning(const std::exception& error, const std::string& text) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(m_topic, kCollectorWarningLevel)
                                         .AppendText("Warning: ")
                                         .AppendText(QuoteEscapedText(error.what()))
                                         .AppendText(". ")
                                         .AppendText(text)));
}

void MigrationErrorCollector::ReportError(const std::exception& error, const std::string& recordText) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(m_topic, kCollectorErrorLevel)
                                         .AppendText("Error: ")
                                         .AppendText(QuoteEscapedText(error.what()))
                                         .AppendText(". Current record: ")
                                         .AppendText(recordText)));
    if (!m_continueOnError) throw;
    ++m_errorCount;
}

void MigrationErrorCollector::Finish() const {
    if (m_continueOnError && m_errorCount > 0) {
        throw Exception("Migration failed because of " + std::to_string(m_errorCount) + " errors.",
                        kMigrationFailedCode);
    }
}

/*
 * Keeps a component's last known state as a small text seal file in the "seal" subfolder of a
 * catalog, which each call enters through ScopedCatalogDescent for its own span. SealRecord
 * converts between the four fields and their text. WriteSeal and ReadSeal swallow failures, giving
 * a log line or the no-seal record, while RemoveSeal lets failures reach the caller.
 */
#include "storage/backupregister/Seals.h"

#include <charconv>
#include <exception>

#include "core/logging/LogRecord.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryDataStreams.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "storage/catalog/ScopedCatalogDescent.h"

namespace {

// Skips blanks, reads one signed decimal at `at`, and accepts it only when a blank or the end of
// text follows. `at` moves past the digits, and value is left as it was on failure. For "12 34",
// the first call gives 12 with at 2, and the second gives 34 with at 5.
bool ParseSealField(const std::string& text, size_t& at, int64_t& value) {
    while (at < text.size() && text[at] == ' ') ++at;
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    int64_t parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    if (error != std::errc() || stop == begin) return false;
    if (stop != end && *stop != ' ') return false;
    at += size_t(stop - begin);
    value = parsed;
    return true;
}

}  // namespace

// For example, size 4096, time 17, committed 1 and rewrite 0 give "4096 17 1 0".
std::string SealRecord::ToText() const {
    return std::to_string(Size) + " " + std::to_string(ModificationTime) + " " + std::to_string(Committed) + " " +
           std::to_string(Rewrite);
}

// The two flags accept only 0 or 1: "4096 17 2 0" keeps the size and time but leaves both flags 0.
// Text after the fourth field is not checked.
SealRecord SealRecord::Parse(const std::string& text) {
    SealRecord seal;
    size_t at = 0;
    int64_t value = 0;
    if (!ParseSealField(text, at, value)) return seal;
    seal.Size = value;
    if (!ParseSealField(text, at, value)) return seal;
    seal.ModificationTime = value;
    if (!ParseSealField(text, at, value) || (value != 0 && value != 1)) return seal;
    seal.Committed = int32_t(value);
    if (!ParseSealField(text, at, value) || (value != 0 && value != 1)) return seal;
    seal.Rewrite = int32_t(value);
    return seal;
}

std::string SealFileName(const std::string& component) { return component + ".seal"; }

void WriteSeal(SynchronizationLegacy::ICatalog& catalog, const std::string& component, const SealRecord& seal) {
    try {
        SynchronizationLegacy::ScopedCatalogDescent descent(catalog, {kSealFolder}, true);
        const std::string text = seal.ToText();
        DataStreamPtr writer = SynchronizationLegacy::CreateFileWriterWithRetries(catalog, SealFileName(component),
                                                                                  DefaultAttemptsLimit);
        auto source = MakeMemoryReadStream(text);
        try {
            SynchronizationLegacy::TransferWithRetries(source, writer, int64_t(text.size()), DefaultAttemptsLimit);
        } catch (...) {
            SynchronizationLegacy::CloseStreamQuietly(writer, DefaultAttemptsLimit);
            throw;
        }
        SynchronizationLegacy::CloseStreamWithRetries(writer, DefaultAttemptsLimit);
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << "[Component Synchronizer] Failed to seal component " << component << ": "
                                          << failure.what() << ".";
    }
}

SealRecord ReadSeal(SynchronizationLegacy::ICatalog& catalog, const std::string& component) {
    try {
        SynchronizationLegacy::ScopedCatalogDescent descent(catalog, {kSealFolder}, true);
        const std::string name = SealFileName(component);
        FileInfo info;
        // When GetFileInfo reports no file, the result is the no-seal record. Otherwise the file's
        // listed size sets how many bytes are downloaded.
        if (!catalog.GetFileInfo(name, info)) return SealRecord();
        DataStreamPtr reader = catalog.CreateFileReader(name);
        auto bytes = DownloadStreamToMemory(reader, int64_t(info.Size), name, DefaultAttemptsLimit);
        SynchronizationLegacy::CloseStreamQuietly(reader, DefaultAttemptsLimit);
        return SealRecord::Parse(std::string(bytes->begin(), bytes->end()));
    } catch (const std::exception&) {
        return SealRecord();
    }
}

void RemoveSeal(SynchronizationLegacy::ICatalog& catalog, const std::string& component) {
    SynchronizationLegacy::ScopedCatalogDescent descent(catalog, {kSealFolder}, true);
    const std::string name = SealFileName(component);
    // Checking first means a missing seal is not an error. Catalog failures are not caught here.
    if (SynchronizationLegacy::CatalogFileExistsWithRetries(catalog, name, DefaultAttemptsLimit)) {
        SynchronizationLegacy::CatalogRemoveFileWithRetries(catalog, name, DefaultAttemptsLimit);
    }
}

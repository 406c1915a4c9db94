#include "core/logging/LogFileNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "base/PathJoin.h"
#include "core/util/FileSystemHelper.h"

namespace fs = std::filesystem;

namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::string FormatLogFileDate(const std::optional<LogDate>& date) {
    if (!date) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%04d_%02d_%02d", date->year, date->month, date->day);
    return text;
}

std::string MakeLogFileName(const std::string& baseName, const std::optional<LogDate>& date,
                            int64_t sequence) {
    std::string name = baseName;
    if (date) name += "_" + FormatLogFileDate(date);
    if (sequence != 0) name += "." + std::to_string(sequence);
    return name + ".log";
}

int64_t ReadLogFileSequence(const std::string& path) {
    const std::string fileName = fs::path(path).filename().string();
    const size_t extension = fileName.rfind('.');
    const std::string stem = extension == std::string::npos ? fileName : fileName.substr(0, extension);
    const size_t point = stem.rfind('.');
    if (point == std::string::npos) return 0;
    // Leading blanks, a sign, then the leading digits (0 when none).
    return std::strtoll(stem.c_str() + point + 1, nullptr, 10);
}

bool IsOwnLogFileName(const std::string& fileName, const std::string& baseName) {
    const std::string suffix = ".log";
    if (baseName.empty() || fileName.size() < baseName.size() + suffix.size() ||
        fileName.compare(0, baseName.size(), baseName) != 0 ||
        fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    std::string middle =
        fileName.substr(baseName.size(), fileName.size() - baseName.size() - suffix.size());
    if (middle.size() >= 11 && middle[0] == '_' && middle[5] == '_' && middle[8] == '_' &&
        AllDigits(middle.substr(1, 4)) && AllDigits(middle.substr(6, 2)) &&
        AllDigits(middle.substr(9, 2))) {
        middle.erase(0, 11);
    }
    return middle.empty() || (middle[0] == '.' && AllDigits(middle.substr(1)));
}

std::vector<LogFolderEntry> ListLogFolder(const std::string& folder) {
    std::vector<LogFolderEntry> entries;
    if (!FileSystemHelper::Exists(folder)) return entries;
    for (const FileInfo& info : FileSystemHelper::ListDirectory(folder)) {
        if (info.IsDirectory) continue;
        entries.push_back(LogFolderEntry{JoinPath(folder, info.Name), info.Size, info.LastWriteTime});
    }
    // Files written within one second share a time; their names still
    // tell which came later.
    auto key = [](const LogFolderEntry& e) {
        const std::string name = fs::path(e.path).filename().string();
        std::string date;
        for (size_t i = 0; i + 10 <= name.size(); ++i) {
            const std::string candidate = name.substr(i, 10);
            if (candidate[4] == '_' && candidate[7] == '_' && AllDigits(candidate.substr(0, 4)) &&
                AllDigits(candidate.substr(5, 2)) && AllDigits(candidate.substr(8, 2))) {
                date = candidate;
            }
        }
        return std::make_tuple(e.lastWriteTime, date, ReadLogFileSequence(e.path), e.path);
    };
    using Key = decltype(key(entries.front()));
    std::vector<std::pair<Key, size_t>> order;
    for (size_t i = 0; i < entries.size(); ++i) order.emplace_back(key(entries[i]), i);
    std::sort(order.begin(), order.end());
    std::vector<LogFolderEntry> sorted;
    for (const auto& item : order) sorted.push_back(std::move(entries[item.second]));
    return sorted;
}

#include "core/config/ErrorCodeText.h"

namespace {

struct Row {
    int32_t code;
    const char* text;
};

constexpr Row kRows[] = {
    {109, "Unable to start backup during bandwidth limitation interval"},
    {1200, "Functionality is not implemented"},
    {11000, "Failed to check path existence"},
    {11001, "Failed to create directories"},
    {11002, "Failed to create directory"},
    {11003, "Failed to check file system object existence"},
    {11004, "Failed to get directory attribute"},
    {11005, "Failed to get symbolic link attribute"},
    {11006, "Failed to get file attribute"},
    {11007, "Failed to remove file system object recursively"},
    {11008, "Failed to remove file system object"},
    {11009, "Failed to rename file system object"},
    {11010, "Failed to rename/replace file system object"},
    {11011, "Failed to copy file"},
    {11012, "Failed to list directory"},
    {11013, "Failed to get file size"},
    {11014, "Failed to check emptiness"},
    {11015, "Failed to create hard link"},
    {11017, "Failed to list directory recursively"},
};

}  // namespace

std::string ErrorCodeText(int32_t code) {
    for (const Row& row : kRows) {
        if (row.code == code) {
            return row.text;
        }
    }
    return "Error #" + std::to_string(code);
}

#pragma once

#include <cstdint>
#include <string>

namespace xbase {

// One field as the data file describes it. Offsets are computed from the
// widths (byte 0 of a record is the deletion mark), never read from the file.
struct Field {
    std::string name;  // as stored: upper case, at most 10 characters
    char type = 'C';
    uint16_t width = 0;
    uint8_t decimals = 0;
    uint32_t offset = 0;
};

// A field to create. Width 0 takes the fixed width of the type
// ('I' 4, 'B' 8, 'M' 4); 'C' and 'N' need a width.
struct FieldDefinition {
    std::string name;
    char type = 'C';
    uint16_t width = 0;
};

}  // namespace xbase

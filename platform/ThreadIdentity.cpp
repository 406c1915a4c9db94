#include "platform/ThreadIdentity.h"

#include <pthread.h>
#include <unistd.h>

namespace platform {

void NameCurrentThread(const std::string& name) {
    std::string shortName = name.substr(0, 15);
    // Do not leave half of a UTF-8 sequence at the end.
    if (name.size() > 15) {
        size_t end = shortName.size();
        while (end > 0 && (static_cast<unsigned char>(shortName[end - 1]) & 0xC0) == 0x80) {
            --end;
        }
        if (end > 0 && (static_cast<unsigned char>(shortName[end - 1]) & 0x80) != 0) {
            --end;  // the lead byte whose sequence was cut
            const unsigned char lead = static_cast<unsigned char>(shortName[end]);
            const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (end + length <= shortName.size()) {
                end += length;
            }
        }
        shortName.resize(end);
    }
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
}

int64_t CurrentThreadSystemId() { return static_cast<int64_t>(::gettid()); }

}  // namespace platform

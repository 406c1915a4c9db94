#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/Win32Helpers.h"
#include "storage/catalog/RefusedEntriesException.h"

// Reads the 207 reply of a PROPFIND into entries, in reply order. Elements
// are matched by their local names, so any namespace prefix is accepted. A
// resource is a folder exactly when its resourcetype holds a collection
// element. With skipFirst, the first resource (the folder that was listed)
// is not returned.
//
// Anything the reply should not hold fails with GeneralSynchronizationException
// of the given code, naming the url: a body that is not a multistatus
// document or ends early, declarations or unknown entities, a size that is
// negative or does not fit, or an entry without a valid date. Names that
// could leave their folder (empty, ".", "..", or holding "/", "\" or NUL) or
// would not show as what they are (IsPrintableText) are refused one by one:
// the reply is read whole and then fails with RefusedEntriesException, which
// carries the other entries and names each refused one as PrintableText
// shows it.
std::vector<FileInfo> ReadPropfindReply(std::string_view body, bool skipFirst,
                                        const std::string& url, int32_t code);

struct PropfindEntry;
class XmlTagReader;

// The same, read as the reply arrives: each response becomes an entry as
// soon as it is complete, so a listing costs its entries and one response
// in memory, not its whole text. A response of more than
// kMaxPropfindResponseBytes fails the reply.
class PropfindReplyReader {
public:
    static constexpr size_t kMaxPropfindResponseBytes = 1024 * 1024;

    PropfindReplyReader(bool skipFirst, std::string url, int32_t code);
    // The next piece of the reply body.
    void Feed(const char* data, size_t size);
    // The body ended: the entries, or the failure of a reply that ended early.
    std::vector<FileInfo> Finish();

private:
    enum class State { Start, Inside, Done };

    void ReadCompleteSegments();
    void ReadFirstTag(const XmlTagReader& reader);
    void ReadSegment(size_t from, size_t to);
    void Take(PropfindEntry&& entry);

    bool m_skipFirst;
    std::string m_url;
    int32_t m_code;
    State m_state = State::Start;
    bool m_first = true;
    // The bytes not yet read into entries, and how far they hold whole tokens
    // that end no response.
    std::string m_pending;
    size_t m_scanned = 0;
    char m_lastByte = '\0';
    std::vector<FileInfo> m_entries;
    std::vector<RefusedEntriesException::Refused> m_refused;
};

// The last element of an href, percent-decoded ("+" stays "+"); a trailing
// "/" is ignored. Fails like ReadPropfindReply for a name that is refused;
// the empty name of the server's root passes when allowRoot is set.
std::string DecodeHrefName(const std::string& href, bool allowRoot, const std::string& url,
                           int32_t code);

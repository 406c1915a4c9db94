/*
 * Reads a WebDAV PROPFIND multistatus reply, fed in pieces, into a list of FileInfo. Feed refuses
 * NUL bytes and any "<!" markup, appends the piece, and ReadCompleteSegments tokenizes only new
 * whole tokens, cutting the buffer after each response or multistatus end tag and handing that
 * segment to PropfindSegmentParser, so the buffer keeps at most one unfinished response. Take
 * turns each response into an entry, may skip the first, and sets refused names aside. Finish
 * reads the rest and throws RefusedEntriesException with the accepted entries when any name was
 * refused.
 */
#include "storage/webdav/PropfindReply.h"

#include <cctype>
#include <functional>
#include <limits>
#include <utility>

#include "base/PrintableText.h"
#include "core/logging/XmlTagReader.h"
#include "core/util/HttpBasics.h"
#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogEntryName.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/RefusedEntriesException.h"

// One response as read, before it is checked.
struct PropfindEntry {
    // The raw href text; Take decodes its last element only later.
    std::string name;
    bool hasHref = false;
    // Set only when a non-empty date was read; without it Take fails the reply, unless the entry
    // is skipped or refused.
    bool hasTime = false;
    int64_t time = 0;
    // Stays 0 when the content length is missing or empty.
    int64_t size = 0;
    bool folder = false;
};

namespace {

std::string PropfindFailureText(const std::string& url, const std::string& reason) {
    return "[WebDAV Protocol] Invalid PROPFIND reply from " + url + ": " + reason;
}

[[noreturn]] void FailPropfindReply(const std::string& url, int32_t code, const std::string& reason) {
    throw GeneralSynchronizationException(PropfindFailureText(url, reason), code);
}

std::string TrimPropfindText(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Text made only of blanks gives an empty string.
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

int PropfindHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks a non-hex character, so a '%' not followed by two hex digits is kept as it is.
    return -1;
}

// The five predefined entities and character references below 128; a
// server has no reason to send anything else in these values.
std::string DecodePropfindEntities(const std::string& text, const std::string& url, int32_t code) {
    // With no '&' there is nothing to decode.
    if (text.find('&') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t end = text.find(';', i);
        // Example: in "&amp;" the ';' is 4 bytes after the '&'; a reference without ';' or whose
        // ';' is more than 8 bytes away fails the reply.
        if (end == std::string::npos || end - i > 8) FailPropfindReply(url, code, "broken entity");
        const std::string name = text.substr(i + 1, end - i - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            long value = -1;
            try {
                // "#x41" is read as hex 65 and "#65" as decimal 65, both 'A'; a bare "#x" makes
                // stol throw, which becomes -1 and fails below.
                value = name[1] == 'x' ? std::stol(name.substr(2), nullptr, 16) : std::stol(name.substr(1));
            } catch (const std::exception&) {
                value = -1;
            }
            // 0 and values above 127 are refused, so each character reference yields one ASCII
            // byte.
            if (value <= 0 || value > 127) FailPropfindReply(url, code, "unsupported entity &" + name + ";");
            out += static_cast<char>(value);
        } else {
            FailPropfindReply(url, code, "unknown entity &" + name + ";");
        }
        i = end + 1;
    }
    return out;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", checked field by field before it is read.
bool ParsePropfindDate(const std::string& text, int64_t& seconds) {
    static const char* const kPattern = "aaa, dd aaa dddd dd:dd:dd GMT";
    // 29 is the pattern's length; each 'd' must be a digit, each 'a' a letter, and every other
    // character must match exactly.
    if (text.size() != 29) return false;
    for (size_t i = 0; i < 29; ++i) {
        const char want = kPattern[i];
        const unsigned char have = static_cast<unsigned char>(text[i]);
        if (want == 'd' ? !std::isdigit(have) : want == 'a' ? !std::isalpha(have) : have != want) {
            return false;
        }
    }
    static const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const size_t month = std::string_view(kMonths).find(text.substr(8, 3));
    // The month must start at a multiple of 3 in kMonths: "Nov" is found at 30 and passes, while
    // "anF", found at 1 across "JanFeb", is refused. The weekday is only checked to be letters.
    if (month == std::string_view::npos || month % 3 != 0) return false;
    seconds = ParseHttpDate(text);
    return true;
}

bool ParsePropfindSize(const std::string& text, int64_t& size) {
    // At most 19 digits, so the value cannot wrap: 9999999999999999999 is below 2^64. Signs and
    // blanks are refused.
    if (text.empty() || text.size() > 19) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // A 19-digit value above 9223372036854775807 does not fit int64 and is refused.
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    size = static_cast<int64_t>(value);
    return true;
}

// Reads the responses of one segment of the reply: a piece that ends with
// the end tag of a response or of the multistatus element, so no response
// is cut. The text of a response must outlive the reading of it only.
class PropfindSegmentParser {
public:
    PropfindSegmentParser(std::string_view segment, const std::string& url, int32_t code)
        : m_reader(segment.data(), segment.size()), m_url(url), m_code(code) {}

    // Next token; the end of the text inside an element is a truncated reply.
    void Advance() {
        // Segments end right after a response end tag, so running out inside a response means the
        // reply was cut.
        if (!m_reader.Next()) FailPropfindReply(m_url, m_code, "the reply ends early");
    }

    // The text directly inside the element whose start tag was just read; empty for <x/> or <x></x>.
    std::string ElementText() {
        if (m_reader.IsSelfClosing()) return std::string();
        Advance();
        if (!m_reader.IsText()) {
            // The token just read is a tag, not text: it stays current for the next NextToken
            // instead of being skipped.
            m_pendingTag = true;
            return std::string();
        }
        // Entities are decoded before trimming, so a leading "&#32;" becomes a space that is then
        // trimmed away.
        return TrimPropfindText(DecodePropfindEntities(m_reader.Text(), m_url, m_code));
    }

    void NextToken() {
        if (m_pendingTag) {
            m_pendingTag = false;
            return;
        }
        Advance();
    }

    void ReadResourceType(PropfindEntry& entry) {
        entry.folder = false;
        if (m_reader.IsSelfClosing()) return;
        for (;;) {
            NextToken();
            if (m_reader.IsEndTag(CatalogNames::kResourceType)) return;
            // Any collection start tag inside resourcetype marks a folder; other children are
            // passed over.
            if (m_reader.IsStartTag("collection")) entry.folder = true;
        }
    }

    PropfindEntry ReadResponse() {
        PropfindEntry entry;
        // A self-closing response yields an entry without href, which Take then fails.
        if (m_reader.IsSelfClosing()) return entry;
        for (;;) {
            NextToken();
            if (m_reader.IsEndTag(CatalogNames::kResponse)) return entry;
            // End tags and text, such as those closing href or prop, are passed over.
            if (m_reader.GetKind() != XmlTagReader::StartTag) continue;
            const std::string tag = m_reader.LocalName();
            if (tag == CatalogNames::kHref) {
                entry.name = ElementText();
                entry.hasHref = true;
            } else if (tag == CatalogNames::kResourceType) {
                ReadResourceType(entry);
            } else if (tag == CatalogNames::kGetLastModified) {
                const std::string text = ElementText();
                // An empty date leaves hasTime false, so Take fails the entry unless it is skipped
                // or refused.
                if (text.empty()) continue;
                if (!ParsePropfindDate(text, entry.time)) {
                    FailPropfindReply(m_url, m_code, "invalid date \"" + text + "\"");
                }
                entry.hasTime = true;
            } else if (tag == CatalogNames::kGetContentLength) {
                const std::string text = ElementText();
                if (text.empty()) continue;
                if (!ParsePropfindSize(text, entry.size)) {
                    FailPropfindReply(m_url, m_code, "invalid size \"" + text + "\"");
                }
            }
        }
    }

    // Reads the segment's responses into the entries; true once the
    // multistatus element ended.
    bool ReadResponses(const std::function<void(PropfindEntry&&)>& take) {
        // Tokens between responses are passed over; only response start tags are read.
        while (m_reader.Next()) {
            if (m_reader.IsEndTag(CatalogNames::kMultistatus)) return true;
            if (m_reader.IsStartTag(CatalogNames::kResponse)) take(ReadResponse());
        }
        return false;
    }

private:
    XmlTagReader m_reader;
    // Held by reference, so the parser must not outlive the url it was given.
    const std::string& m_url;
    int32_t m_code;
    bool m_pendingTag = false;
};

// The last element of an href's path, percent-decoded.
std::string HrefLastElement(const std::string& href, bool& isRoot) {
    // Only the path of an absolute href ("http://host:port/path") names the resource.
    std::string path = href;
    const size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string("/") : path.substr(slash);
    }
    while (!path.empty() && path.back() == '/') path.pop_back();
    // Only a path made of slashes alone is the root.
    isRoot = path.empty();
    // The element after the last '/': "/dav/a%20b" gives "a%20b", decoded below to "a b". Decoding
    // comes after the split, so "%2F" puts a '/' inside the name, which the name check then
    // judges.
    const std::string element = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string name;
    name.reserve(element.size());
    for (size_t i = 0; i < element.size(); ++i) {
        // A '%' needs two hex digits after it within the element; otherwise it is copied as is.
        if (element[i] == '%' && i + 2 < element.size() && PropfindHexValue(element[i + 1]) >= 0 &&
            PropfindHexValue(element[i + 2]) >= 0) {
            name += static_cast<char>(PropfindHexValue(element[i + 1]) * 16 + PropfindHexValue(element[i + 2]));
            i += 2;
        } else {
            name += element[i];
        }
    }
    return name;
}

// A name must also show as what it is: control characters, invalid UTF-8
// and reordering marks would land in the target and in messages.
bool IsAcceptedEntryName(const std::string& name) {
    return IsPlainCatalogEntryName(name) && IsPrintableText(name);
}

std::string RefusedNameReason(const std::string& name, const std::string& href) {
    return "refused entry name \"" + PrintableText(name) + "\" (href \"" + PrintableText(href) + "\")";
}

}  // namespace

std::string DecodeHrefName(const std::string& href, bool allowRoot, const std::string& url, int32_t code) {
    bool isRoot = false;
    std::string name = HrefLastElement(href, isRoot);
    // An empty name passes only for the root and only when allowed; every other name must be
    // accepted.
    if (name.empty() && allowRoot && isRoot) return name;
    if (!IsAcceptedEntryName(name)) FailPropfindReply(url, code, RefusedNameReason(name, href));
    return name;
}

PropfindReplyReader::PropfindReplyReader(bool skipFirst, std::string url, int32_t code)
    : m_skipFirst(skipFirst), m_url(std::move(url)), m_code(code) {}

void PropfindReplyReader::Feed(const char* data, size_t size) {
    const std::string_view piece(data, size);
    // Checked on every piece, also after Done, so bytes after the document can still fail the
    // reply.
    if (piece.find('\0') != std::string_view::npos) FailPropfindReply(m_url, m_code, "a NUL byte in the reply");
    // "<!" may come in two pieces: the last byte of the one before counts.
    const std::string joined = std::string(1, m_lastByte) + std::string(piece.substr(0, 1));
    if (piece.find("<!") != std::string_view::npos || joined == "<!") {
        FailPropfindReply(m_url, m_code, "declarations, comments and CDATA are not accepted");
    }
    if (size > 0) m_lastByte = data[size - 1];
    // Past the multistatus end nothing more is kept or read.
    if (m_state == State::Done) return;
    m_pending.append(data, size);
    ReadCompleteSegments();
    // After the whole segments are read, only an unfinished response (or the text before the first
    // tag) is left, so this bounds one response.
    if (m_pending.size() > kMaxPropfindResponseBytes) {
        FailPropfindReply(m_url, m_code,
                          "a response longer than " + std::to_string(kMaxPropfindResponseBytes) + " bytes");
    }
}

std::vector<FileInfo> PropfindReplyReader::Finish() {
    // Still before the first whole tag: tokenizing the rest tells a cut tag from text that is no
    // XML at all.
    if (m_state == State::Start) {
        // No whole first tag: an unfinished one, or no XML at all.
        XmlTagReader reader(m_pending.data(), m_pending.size());
        while (reader.Next()) {
        }
        if (reader.IsMalformed()) FailPropfindReply(m_url, m_code, "the reply ends early");
        FailPropfindReply(m_url, m_code, "not an XML multistatus document");
    }
    if (m_state == State::Inside) {
        // The rest is read as one segment; a response still open fails in Advance, and a missing
        // multistatus end fails here.
        ReadSegment(0, m_pending.size());
        if (m_state != State::Done) FailPropfindReply(m_url, m_code, "the reply ends early");
    }
    m_pending.clear();
    if (!m_refused.empty()) {
        const std::string first = m_refused.front().reason;
        // The first refusal's reason names the failure, and the exception carries the accepted
        // entries and every refused one, so the caller may go on with the rest.
        throw RefusedEntriesException(PropfindFailureText(m_url, first), m_code, std::move(m_entries),
                                      std::move(m_refused));
    }
    return std::move(m_entries);
}

void PropfindReplyReader::ReadCompleteSegments() {
    // m_scanned is the offset of the first byte not yet tokenized, so earlier whole tokens are not
    // read again.
    const size_t base = m_scanned;
    XmlTagReader reader(m_pending.data() + base, m_pending.size() - base);
    // The first byte not yet read into entries.
    size_t segmentStart = 0;
    for (;;) {
        const size_t before = base + reader.Offset();
        if (!reader.Next()) {
            // Only whole tokens count: a cut one is read again with more bytes.
            m_scanned = before;
            break;
        }
        const size_t after = base + reader.Offset();
        if (m_state == State::Start) {
            ReadFirstTag(reader);
            // The first segment starts just after the multistatus start tag.
            segmentStart = after;
        } else if (reader.IsEndTag(CatalogNames::kResponse) || reader.IsEndTag(CatalogNames::kMultistatus)) {
            // A segment runs from the end of the last one to just past this end tag, so it holds
            // whole responses only.
            ReadSegment(segmentStart, after);
            segmentStart = after;
        }
        if (m_state == State::Done) {
            m_pending.clear();
            m_scanned = 0;
            return;
        }
    }
    // One move of what is left, however many responses came in this piece.
    m_pending.erase(0, segmentStart);
    m_scanned -= segmentStart;
}

void PropfindReplyReader::ReadFirstTag(const XmlTagReader& reader) {
    // The first tag must open the multistatus element.
    if (!reader.IsStartTag(CatalogNames::kMultistatus)) {
        if (reader.GetKind() == XmlTagReader::TextToken) {
            FailPropfindReply(m_url, m_code, "not an XML multistatus document");
        }
        FailPropfindReply(m_url, m_code, "not a multistatus document");
    }
    // A self-closing multistatus is an empty listing and ends the reply at once.
    m_state = reader.IsSelfClosing() ? State::Done : State::Inside;
}

void PropfindReplyReader::ReadSegment(size_t from, size_t to) {
    PropfindSegmentParser parser(std::string_view(m_pending.data() + from, to - from), m_url, m_code);
    const bool ended = parser.ReadResponses([this](PropfindEntry&& entry) { Take(std::move(entry)); });
    if (ended) m_state = State::Done;
}

void PropfindReplyReader::Take(PropfindEntry&& entry) {
    // With skipFirst the first response is dropped, though it must still have an href; without it,
    // the first may be the root with an empty name.
    const bool skipped = m_first && m_skipFirst;
    const bool allowRoot = m_first && !m_skipFirst;
    m_first = false;
    if (!entry.hasHref) FailPropfindReply(m_url, m_code, "a response without href");
    if (skipped) return;
    FileInfo info;
    bool isRoot = false;
    info.Name = HrefLastElement(entry.name, isRoot);
    if (!(info.Name.empty() && allowRoot && isRoot) && !IsAcceptedEntryName(info.Name)) {
        // Refused alone: the listing is read on, and its other entries stand.
        RefusedEntriesException::Refused refused;
        refused.shown = PrintableText(info.Name);
        refused.reason = RefusedNameReason(info.Name, entry.name);
        refused.name = std::move(info.Name);
        refused.folder = entry.folder;
        // A folder counts as size 0, as accepted folders do.
        refused.size = entry.folder ? 0 : static_cast<uint64_t>(entry.size);
        m_refused.push_back(std::move(refused));
        return;
    }
    // Checked after the name, so a refused entry without a date is set aside rather than failing
    // the reply.
    if (!entry.hasTime) FailPropfindReply(m_url, m_code, "no modification date for \"" + info.Name + "\"");
    info.LastWriteTime = entry.time;
    info.IsDirectory = entry.folder;
    info.Size = entry.folder ? 0 : static_cast<uint64_t>(entry.size);
    info.Existence = FileInfo::Everywhere;
    m_entries.push_back(std::move(info));
}

std::vector<FileInfo> ReadPropfindReply(std::string_view body, bool skipFirst, const std::string& url,
                                        int32_t code) {
    PropfindReplyReader reader(skipFirst, url, code);
    // The whole body is fed as one piece.
    reader.Feed(body.data(), body.size());
    return reader.Finish();
}

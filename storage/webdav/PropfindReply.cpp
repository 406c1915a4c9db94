#include "storage/webdav/PropfindReply.h"

#include <cctype>
#include <limits>

#include "base/PrintableText.h"
#include "core/logging/XmlTagReader.h"
#include "core/util/HttpBasics.h"
#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogEntryName.h"
#include "storage/catalog/CatalogNames.h"

namespace {

[[noreturn]] void FailPropfindReply(const std::string& url, int32_t code, const std::string& reason) {
    throw GeneralSynchronizationException(
        "[WebDAV Protocol] Invalid PROPFIND reply from " + url + ": " + reason, code);
}

std::string TrimPropfindText(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

int PropfindHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The five predefined entities and character references below 128; a
// server has no reason to send anything else in these values.
std::string DecodePropfindEntities(const std::string& text, const std::string& url, int32_t code) {
    if (text.find('&') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t end = text.find(';', i);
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
                value = name[1] == 'x' ? std::stol(name.substr(2), nullptr, 16) : std::stol(name.substr(1));
            } catch (const std::exception&) {
                value = -1;
            }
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
    if (month == std::string_view::npos || month % 3 != 0) return false;
    seconds = ParseHttpDate(text);
    return true;
}

bool ParsePropfindSize(const std::string& text, int64_t& size) {
    if (text.empty() || text.size() > 19) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    size = static_cast<int64_t>(value);
    return true;
}

struct PropfindEntry {
    std::string name;
    bool hasHref = false;
    bool hasTime = false;
    int64_t time = 0;
    int64_t size = 0;
    bool folder = false;
};

class PropfindParser {
public:
    PropfindParser(std::string_view body, const std::string& url, int32_t code)
        : m_reader(body.data(), body.size()), m_url(url), m_code(code) {}

    // Next token; the end of the text inside an element is a truncated reply.
    void Advance() {
        if (!m_reader.Next()) FailPropfindReply(m_url, m_code, "the reply ends early");
    }

    // The text directly inside the element whose start tag was just read; empty for <x/> or <x></x>.
    std::string ElementText() {
        if (m_reader.IsSelfClosing()) return std::string();
        Advance();
        if (!m_reader.IsText()) {
            m_pendingTag = true;
            return std::string();
        }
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
            if (m_reader.IsStartTag("collection")) entry.folder = true;
        }
    }

    PropfindEntry ReadResponse() {
        PropfindEntry entry;
        if (m_reader.IsSelfClosing()) return entry;
        for (;;) {
            NextToken();
            if (m_reader.IsEndTag(CatalogNames::kResponse)) return entry;
            if (m_reader.GetKind() != XmlTagReader::StartTag) continue;
            const std::string tag = m_reader.LocalName();
            if (tag == CatalogNames::kHref) {
                entry.name = ElementText();
                entry.hasHref = true;
            } else if (tag == CatalogNames::kResourceType) {
                ReadResourceType(entry);
            } else if (tag == CatalogNames::kGetLastModified) {
                const std::string text = ElementText();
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

    std::vector<FileInfo> Read(bool skipFirst) {
        // The first tag must open the multistatus element.
        if (!m_reader.Next() || !m_reader.IsStartTag(CatalogNames::kMultistatus)) {
            if (m_reader.IsMalformed()) FailPropfindReply(m_url, m_code, "the reply ends early");
            if (m_reader.GetKind() == XmlTagReader::TextToken || m_reader.GetKind() == XmlTagReader::None) {
                FailPropfindReply(m_url, m_code, "not an XML multistatus document");
            }
            FailPropfindReply(m_url, m_code, "not a multistatus document");
        }
        std::vector<FileInfo> entries;
        bool first = true;
        if (m_reader.IsSelfClosing()) return entries;
        for (;;) {
            NextToken();
            if (m_reader.IsEndTag(CatalogNames::kMultistatus)) break;
            if (!m_reader.IsStartTag(CatalogNames::kResponse)) continue;
            PropfindEntry entry = ReadResponse();
            const bool skipped = first && skipFirst;
            const bool allowRoot = first && !skipFirst;
            first = false;
            if (!entry.hasHref) FailPropfindReply(m_url, m_code, "a response without href");
            if (skipped) continue;
            FileInfo info;
            info.Name = DecodeHrefName(entry.name, allowRoot, m_url, m_code);
            if (!entry.hasTime) {
                FailPropfindReply(m_url, m_code, "no modification date for \"" + info.Name + "\"");
            }
            info.LastWriteTime = entry.time;
            info.IsDirectory = entry.folder;
            info.Size = entry.folder ? 0 : static_cast<uint64_t>(entry.size);
            info.Existence = FileInfo::Everywhere;
            entries.push_back(std::move(info));
        }
        if (m_reader.IsMalformed()) FailPropfindReply(m_url, m_code, "the reply ends early");
        return entries;
    }

private:
    XmlTagReader m_reader;
    const std::string& m_url;
    int32_t m_code;
    bool m_pendingTag = false;
};

}  // namespace

std::string DecodeHrefName(const std::string& href, bool allowRoot, const std::string& url,
                           int32_t code) {
    // Only the path of an absolute href ("http://host:port/path") names the resource.
    std::string path = href;
    const size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string("/") : path.substr(slash);
    }
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::string element = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string name;
    name.reserve(element.size());
    for (size_t i = 0; i < element.size(); ++i) {
        if (element[i] == '%' && i + 2 < element.size() && PropfindHexValue(element[i + 1]) >= 0 &&
            PropfindHexValue(element[i + 2]) >= 0) {
            name += static_cast<char>(PropfindHexValue(element[i + 1]) * 16 + PropfindHexValue(element[i + 2]));
            i += 2;
        } else {
            name += element[i];
        }
    }
    if (name.empty() && allowRoot && path.empty()) return name;
    // A name must also show as what it is: control characters, invalid
    // UTF-8 and reordering marks would land in the target and in messages.
    if (!IsPlainCatalogEntryName(name) || !IsPrintableText(name)) {
        FailPropfindReply(url, code,
                          "refused entry name \"" + PrintableText(name) + "\" (href \"" + PrintableText(href) + "\")");
    }
    return name;
}

std::vector<FileInfo> ReadPropfindReply(std::string_view body, bool skipFirst, const std::string& url,
                                        int32_t code) {
    if (body.find('\0') != std::string_view::npos) FailPropfindReply(url, code, "a NUL byte in the reply");
    if (body.find("<!") != std::string_view::npos) {
        FailPropfindReply(url, code, "declarations, comments and CDATA are not accepted");
    }
    return PropfindParser(body, url, code).Read(skipFirst);
}

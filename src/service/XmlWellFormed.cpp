/*
 * Decides whether a byte buffer is one well-formed XML document, in two stages. A hand-written
 * scanner moves one pointer forward through the declaration, the comments, the root element and
 * whatever trails it, and passes the attribute names of a start tag to a duplicate check. The
 * scanner can only say yes: when it refuses, or the duplicate check gives up, expat reads the
 * whole buffer again from the first byte and gives the final verdict and the error text. A change
 * to the scanner may therefore make it refuse more, but it must not accept anything that expat
 * would reject.
 */
#include "XmlWellFormed.h"

#include <array>
#include <climits>
#include <cstring>
#include <expat.h>
#include <string_view>
#include <vector>

namespace SDK::Detail {
namespace {

using Byte = unsigned char;

// ---------------------------------------------------------------------------------
// The fast scan. It answers "well-formed" only for documents it has checked fully:
// UTF-8, an optional declaration of version 1.0 and encoding UTF-8, comments, CDATA
// sections, the five predefined entities and character references, ASCII names. It
// hands everything else (a document type declaration, processing instructions,
// non-ASCII names, other encodings, and every fault) to expat, which decides.
// ---------------------------------------------------------------------------------

enum class Scan { WellFormed, AskExpat };

// Byte tables: what may go on unchecked in character data, in attribute values, and
// in names.
enum Table : Byte { ContentPlain = 1, AttributePlain = 2, NameStart = 4, NameChar = 8 };

// Starts from all of ASCII from 0x20 up and then takes out the bytes that need a closer look, so
// the clearing loops have to follow the setting ones. Other control characters and every byte from
// 0x80 on keep the value 0 and land in the slower branches of the scanner.
constexpr std::array<Byte, 256> makeTable() {
    std::array<Byte, 256> table{};
    for (int c = 0x20; c < 0x80; ++c)
        table[c] = ContentPlain | AttributePlain;
    for (const int c : {'\t', '\n', '\r'})
        table[c] = ContentPlain | AttributePlain;
    // ']' is taken out of plain content only because "]]>" is forbidden there; in attribute values
    // it stays plain.
    for (const int c : {'<', '&', ']'})
        table[c] &= Byte(~ContentPlain);
    // Both quotes are taken out, since which one ends a value depends on the one that opened it.
    for (const int c : {'<', '&', '"', '\''})
        table[c] &= Byte(~AttributePlain);
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] |= NameStart | NameChar;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] |= NameStart | NameChar;
    for (const int c : {'_', ':'})
        table[c] |= NameStart | NameChar;
    for (int c = '0'; c <= '9'; ++c)
        table[c] |= NameChar;
    for (const int c : {'-', '.'})
        table[c] |= NameChar;
    return table;
}
constexpr std::array<Byte, 256> byteTable = makeTable();

bool has(Byte c, Table kind) {
    return (byteTable[c] & kind) != 0;
}

bool isSpace(Byte c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// Serves the numeric character references only; characters written directly are checked byte by
// byte in multiByteChar.
bool isXmlChar(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Good for one run. m_p never passes m_end, and a helper that returns false may leave m_p
// anywhere, because run then gives up without going back. The names it collects are views into the
// caller's buffer, which has to outlive the scan.
class FastScan {
public:
    FastScan(const Byte* begin, const Byte* end)
        : m_p(begin)
        , m_end(end) {}

    Scan run(bool declarationMayNameEncoding) {
        if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            m_p += 3;
        // "<?xml-stylesheet" also matches this prefix; declaration then finds no white space after
        // it and the document goes to expat.
        if (startsWith("<?xml") && !declaration(declarationMayNameEncoding))
            return Scan::AskExpat;
        if (!misc())
            return Scan::AskExpat;
        // A document type also starts with '<', but '!' cannot start a name, so element refuses
        // it.
        if (m_p == m_end || *m_p != '<' || !element())
            return Scan::AskExpat;
        // After the root only white space and comments may follow; any other remaining byte sends
        // the document to expat.
        if (!misc() || m_p != m_end)
            return Scan::AskExpat;
        return Scan::WellFormed;
    }

private:
    bool startsWith(std::string_view text) const {
        return size_t(m_end - m_p) >= text.size() &&
               std::memcmp(m_p, text.data(), text.size()) == 0;
    }
    bool skipSpace() {
        const Byte* start = m_p;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        return m_p != start;
    }
    bool literal(std::string_view text) {
        if (!startsWith(text))
            return false;
        m_p += text.size();
        return true;
    }
    // Name, ASCII only.
    bool name(std::string_view* out = nullptr) {
        const Byte* start = m_p;
        if (m_p == m_end || !has(*m_p, NameStart))
            return false;
        while (++m_p < m_end && has(*m_p, NameChar)) {
        }
        // The name may continue with a non-ASCII letter, so ending it here would cut it short and
        // compare the wrong text.
        if (m_p < m_end && *m_p >= 0x80)
            return false;
        if (out)
            *out = {reinterpret_cast<const char*>(start), size_t(m_p - start)};
        return true;
    }
    bool eq() {
        skipSpace();
        if (!literal("="))
            return false;
        skipSpace();
        return true;
    }
    // A quoted value of the declaration; `out` is the text between the quotes.
    bool quoted(std::string_view& out) {
        if (m_p == m_end || (*m_p != '"' && *m_p != '\''))
            return false;
        const Byte quote = *m_p++;
        const Byte* start = m_p;
        while (m_p < m_end && *m_p != quote) {
            if (*m_p < 0x20 || *m_p >= 0x80 || *m_p == '<' || *m_p == '&')
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        out = {reinterpret_cast<const char*>(start), size_t(m_p - start)};
        ++m_p;
        return true;
    }
    // Lowers the letters of `a` only, so `b` has to be given in lower case: "UTF-8" matches
    // "utf-8".
    static bool equalsIgnoringCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
            if (x != b[i])
                return false;
        }
        return true;
    }

    // '<?xml' version [encoding] [standalone] S? '?>'
    bool declaration(bool mayNameEncoding) {
        // Skips the five characters of "<?xml", which run has already matched.
        m_p += 5;
        std::string_view value;
        if (!skipSpace() || !literal("version") || !eq() || !quoted(value) || value != "1.0")
            return false;
        // `space` carries the rule that white space must stand before each further part. In
        // version="1.0"encoding="utf-8" it is false, so the encoding is not tried and the final
        // "?>" does not match.
        bool space = skipSpace();
        if (space && literal("encoding")) {
            if (!mayNameEncoding || !eq() || !quoted(value) || !equalsIgnoringCase(value, "utf-8"))
                return false;
            space = skipSpace();
        }
        if (space && literal("standalone")) {
            if (!eq() || !quoted(value) || (value != "yes" && value != "no"))
                return false;
            skipSpace();
        }
        return literal("?>");
    }

    // (S | Comment)*; a processing instruction or a document type is left to expat.
    bool misc() {
        // Reaching the end of the input is a success here; the caller decides whether something
        // still had to follow.
        for (;;) {
            skipSpace();
            if (m_p == m_end || !startsWith("<!--"))
                return true;
            if (!comment())
                return false;
        }
    }

    // One UTF-8 encoded character at m_p (a byte >= 0x80) that XML allows.
    bool multiByteChar() {
        const size_t left = size_t(m_end - m_p);
        const Byte c = m_p[0];
        if (c >= 0xC2 && c <= 0xDF && left >= 2 && (m_p[1] & 0xC0) == 0x80) {
            m_p += 2;
            return true;
        }
        // Tests the bound before the byte, so a sequence cut off by the end of the buffer is
        // refused without reading past it. The range tests below rely on it having run first.
        auto cont = [&](size_t i) { return i < left && (m_p[i] & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(1))
                return false;
            m_p += 2;
            return true;
        }
        if (c >= 0xE0 && c <= 0xEF) {
            if (!cont(1) || !cont(2))
                return false;
            // For example E0 9F BF would spell U+07FF, which has the two-byte form DF BF.
            if (c == 0xE0 && m_p[1] < 0xA0)
                return false; // overlong
            if (c == 0xED && m_p[1] >= 0xA0)
                return false; // surrogate
            if (c == 0xEF && m_p[1] == 0xBF && m_p[2] >= 0xBE)
                return false; // U+FFFE, U+FFFF
            m_p += 3;
            return true;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3))
                return false;
            // For example F4 90 80 80 would spell U+110000, one past the last code point.
            if ((c == 0xF0 && m_p[1] < 0x90) || (c == 0xF4 && m_p[1] >= 0x90))
                return false; // overlong, beyond U+10FFFF
            m_p += 4;
            return true;
        }
        return false;
    }

    // Characters up to `terminator` (exclusive), all allowed by XML; m_p stops at it.
    bool charsUntil(std::string_view terminator) {
        while (m_p < m_end) {
            const Byte c = *m_p;
            // The terminator is tried before the byte's class, because '-' and ']' are plain bytes
            // as well. A single one that does not begin the terminator is passed over like any
            // other character.
            if (c == Byte(terminator[0]) && startsWith(terminator))
                return true;
            if (has(c, AttributePlain) || c == '<' || c == '&' || c == '"' || c == '\'') {
                ++m_p;
            } else if (c < 0x80 || !multiByteChar()) {
                return false;
            }
        }
        return false;
    }

    // '<!--' ... '-->' with no "--" inside.
    bool comment() {
        // Stopping at the first "--" and then demanding ">" enforces the ban on "--" inside a
        // comment. A comment ending in "--->" is refused: the first two dashes match and a third
        // follows instead of ">".
        m_p += 4;
        if (!charsUntil("--"))
            return false;
        m_p += 2;
        return literal(">");
    }

    // '&' at m_p: a predefined entity or a character reference to an allowed character.
    bool reference() {
        ++m_p;
        if (literal("#")) {
            const bool hex = literal("x");
            unsigned long value = 0;
            int digits = 0;
            while (m_p < m_end && *m_p != ';') {
                const Byte c = *m_p;
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    return false;
                value = value * (hex ? 16 : 10) + unsigned(digit);
                // Checked after each digit, so the value stays small enough for the next
                // multiplication however many digits follow. "&#x41;" gives 4, then 4 * 16 + 1 =
                // 65.
                if (value > 0x10FFFF)
                    return false;
                ++digits;
                ++m_p;
            }
            // "&#;" fails for want of a digit, "&#0;" because XML does not allow that character.
            return digits > 0 && literal(";") && isXmlChar(value);
        }
        std::string_view entity;
        if (!name(&entity) || !literal(";"))
            return false;
        return entity == "lt" || entity == "gt" || entity == "amp" || entity == "apos" ||
               entity == "quot";
    }

    // A quoted attribute value.
    bool attributeValue() {
        if (m_p == m_end || (*m_p != '"' && *m_p != '\''))
            return false;
        const Byte quote = *m_p++;
        while (m_p < m_end) {
            const Byte c = *m_p;
            if (has(c, AttributePlain)) {
                ++m_p;
                continue;
            }
            if (c == quote) {
                ++m_p;
                return true;
            }
            if (c == '&') {
                if (!reference())
                    return false;
            } else if (c >= 0x80) {
                if (!multiByteChar())
                    return false;
            } else if (c == '"' || c == '\'') {
                ++m_p; // the other quote
            } else {
                return false; // '<' or a control character
            }
        }
        return false;
    }

    // Start tag at m_p ('<' Name); true when a well-formed start tag was read. `empty`
    // tells an empty-element tag.
    bool startTag(std::string_view& tagName, bool& empty) {
        ++m_p;
        if (!name(&tagName))
            return false;
        m_attributes.clear();
        for (;;) {
            // White space is required before an attribute but optional before the end of the tag,
            // so <a b="1"c="2"> is refused while <a b="1" > passes.
            const bool space = skipSpace();
            if (m_p < m_end && (*m_p == '>' || *m_p == '/'))
                return endOfStartTag(empty);
            std::string_view attribute;
            if (!space || !name(&attribute) || !eq() || !attributeValue())
                return false;
            m_attributes.push_back(attribute);
        }
    }
    bool endOfStartTag(bool& empty) {
        if (literal(">"))
            empty = false;
        else if (literal("/>"))
            empty = true;
        else
            return false;
        // A single name cannot repeat. An undecided check counts as a refusal here, which leaves
        // the question to expat.
        return m_attributes.size() < 2 ||
               m_distinct.check(m_attributes) == DistinctNames::Verdict::Distinct;
    }

    // The root element and everything in it, without recursion.
    bool element() {
        // The names of the elements still open, innermost last. In "<a><b/></a>" only "a" is
        // pushed, and "</a>" empties the stack, which ends the root.
        std::vector<std::string_view> open;
        std::string_view tagName;
        bool empty = false;
        if (!startTag(tagName, empty))
            return false;
        if (empty)
            return true;
        open.push_back(tagName);
        while (m_p < m_end) {
            const Byte c = *m_p;
            if (has(c, ContentPlain)) {
                ++m_p;
                continue;
            }
            if (c == '<') {
                if (m_end - m_p < 2)
                    return false;
                switch (m_p[1]) {
                case '/': {
                    m_p += 2;
                    std::string_view closing;
                    // back() is valid here: the stack holds the root on entry to the loop, and the
                    // function returns as soon as it becomes empty.
                    if (!name(&closing) || closing != open.back())
                        return false;
                    skipSpace();
                    if (!literal(">"))
                        return false;
                    open.pop_back();
                    if (open.empty())
                        return true;
                    break;
                }
                case '!':
                    if (startsWith("<!--")) {
                        if (!comment())
                            return false;
                    } else if (startsWith("<![CDATA[")) {
                        m_p += 9;
                        if (!charsUntil("]]>"))
                            return false;
                        m_p += 3;
                    } else {
                        return false;
                    }
                    break;
                // Processing instructions arrive here too and are refused, since '?' cannot start
                // a name.
                default:
                    if (!startTag(tagName, empty))
                        return false;
                    if (!empty)
                        open.push_back(tagName);
                }
            } else if (c == '&') {
                if (!reference())
                    return false;
            } else if (c == ']') {
                // Brackets are passed one at a time, so in "]]]>" the first goes through and the
                // second meets the forbidden "]]>".
                if (startsWith("]]>"))
                    return false;
                ++m_p;
            } else if (c < 0x80 || !multiByteChar()) {
                return false;
            }
        }
        return false;
    }

    const Byte* m_p;
    const Byte* m_end;
    // Names of the start tag being read. Being a member, it keeps its storage from one tag to the
    // next.
    std::vector<std::string_view> m_attributes;
    DistinctNames m_distinct;
};

// ---------------------------------------------------------------------------------
// The conforming check.
// ---------------------------------------------------------------------------------

struct ExpatRun {
    XML_Parser parser = nullptr;
    // Tells a stop requested by a handler from a syntax error, so that the error text can name the
    // real reason.
    bool refusedDeclaration = false;

    static void refuse(void* data) {
        auto* run = static_cast<ExpatRun*>(data);
        run->refusedDeclaration = true;
        // XML_FALSE makes the stop final rather than a pause, and the running XML_Parse call then
        // reports an error.
        XML_StopParser(run->parser, XML_FALSE);
    }
};

bool expatCheck(const char* data, std::size_t size, XmlBytes encoding, QString* error) {
    ExpatRun run;
    // A name given here overrides the encoding in the document's declaration; with null, expat
    // works it out from the byte-order mark or the declaration.
    run.parser = XML_ParserCreate(encoding == XmlBytes::Utf8 ? "UTF-8" : nullptr);
    if (!run.parser) {
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
    XML_SetUserData(run.parser, &run);
    // Entity declarations, attribute-list declarations and skipped entities each end the parse as
    // a refusal, although XML itself permits them. A plain document type without such declarations
    // still passes.
    XML_SetEntityDeclHandler(run.parser, [](void* d, const XML_Char*, int, const XML_Char*, int,
                                            const XML_Char*, const XML_Char*, const XML_Char*,
                                            const XML_Char*) { ExpatRun::refuse(d); });
    XML_SetAttlistDeclHandler(run.parser,
                              [](void* d, const XML_Char*, const XML_Char*, const XML_Char*,
                                 const XML_Char*, int) { ExpatRun::refuse(d); });
    XML_SetSkippedEntityHandler(run.parser,
                                [](void* d, const XML_Char*, int) { ExpatRun::refuse(d); });

    bool ok = true;
    std::size_t done = 0;
    do {
        // XML_Parse takes its length as an int, so larger buffers go in pieces: with a 32-bit int,
        // 3,000,000,000 bytes take three calls. The loop body runs once even for size 0, so that
        // expat can report the empty document.
        const std::size_t chunk = std::min<std::size_t>(size - done, INT_MAX / 2);
        const bool last = done + chunk == size;
        if (XML_Parse(run.parser, data + done, int(chunk), last) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        done += chunk;
    } while (done < size);

    // Has to come before XML_ParserFree, as the position and the error code are read from the
    // parser. Expat counts columns from 0, hence the + 1.
    if (!ok && error) {
        if (run.refusedDeclaration)
            *error = QStringLiteral("The document declares entities or attribute lists, or "
                                    "refers to entities it does not declare (at byte %1).")
                         .arg(XML_GetCurrentByteIndex(run.parser));
        else
            *error = QStringLiteral("%1 (line %2, column %3).")
                         .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(run.parser))))
                         .arg(XML_GetCurrentLineNumber(run.parser))
                         .arg(XML_GetCurrentColumnNumber(run.parser) + 1);
    }
    XML_ParserFree(run.parser);
    return ok;
}

} // namespace

// FNV-1a over the bytes of the name, with unsigned arithmetic that wraps. Equal hashes only
// suggest equal names; check still compares the text.
std::uint32_t DistinctNames::hash(std::string_view name) {
    std::uint32_t h = 0x811C9DC5u;
    for (const char c : name)
        h = (h ^ Byte(c)) * 0x01000193u;
    return h;
}

DistinctNames::Verdict DistinctNames::check(const std::vector<std::string_view>& names) {
    // Start tags rarely carry more than a handful of attributes.
    constexpr std::size_t pairwiseUpTo = 8;
    if (names.size() <= pairwiseUpTo) {
        // At most 28 comparisons for eight names, with no table to set up.
        for (std::size_t i = 1; i < names.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (names[i] == names[j])
                    return Verdict::Repeated;
        return Verdict::Distinct;
    }
    // Keeps `bits` at 31 or less, so the shift below stays valid, and lets every index plus one
    // fit in 32 bits.
    if (names.size() >= UINT32_MAX / 4)
        return Verdict::Undecided;

    // Open addressing at most half full; the slot comes from the hash's high bits
    // (Fibonacci hashing), which spreads names that differ only in their last bytes.
    int bits = 4;
    // Nine names need at least 18 slots and get 32; twenty need 40 and get 64.
    while ((std::size_t(1) << bits) < 2 * names.size())
        ++bits;
    const std::size_t mask = (std::size_t(1) << bits) - 1;
    // Clears what the previous call left. Index 0 marks a free slot, which is why positions are
    // stored plus one.
    m_slots.assign(mask + 1, Slot{0, 0});

    // Limits the steps over occupied slots for all names together, so many colliding names end in
    // Undecided instead of quadratic work. Nine names share 72 steps.
    std::size_t probeBudget = 8 * names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint32_t h = hash(names[i]);
        // The product is cut to 32 bits before the shift, so its top `bits` bits give a slot
        // inside the table: 0 to 31 when `bits` is 5.
        std::size_t slot = std::size_t(std::uint32_t(h * 0x9E3779B9u) >> (32 - bits));
        for (;;) {
            const Slot& s = m_slots[slot];
            if (s.index == 0)
                break;
            if (s.hash == h && names[s.index - 1] == names[i])
                return Verdict::Repeated;
            if (probeBudget-- == 0)
                return Verdict::Undecided;
            // The mask wraps the search from the last slot to the first. A free slot exists
            // because the table is at most half full.
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = Slot{h, std::uint32_t(i + 1)};
    }
    return Verdict::Distinct;
}

// `error` may be null and is written only when expat rejects the document; after a success it
// keeps its earlier content.
bool isWellFormedXml(const char* data, std::size_t size, XmlBytes encoding, QString* error) {
    const auto* begin = reinterpret_cast<const Byte*>(data);
    if (FastScan(begin, begin + size).run(true) == Scan::WellFormed)
        return true;
    return expatCheck(data, size, encoding, error);
}

} // namespace SDK::Detail

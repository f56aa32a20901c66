/*
 * Builds an XML document in one growing string, front to back. A start tag is left without its '>'
 * until the next call shows whether the element has content, so that attributes can still be added
 * and an element without content can take the short form. The stack of open names provides both
 * the indentation and the end tags. A character that XML cannot hold does not interrupt the
 * writing; its message is kept and finish() then returns nothing.
 */
#include "XmlWriter.h"

#include <algorithm>

namespace SDK::Detail {
namespace {

// Surrogates fall in the gap between 0xD7FF and 0xE000, which is how appendEscaped() catches
// unpaired ones.
bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Writes the UTF-8 form of `c` to `out`; the number of bytes.
size_t encodeUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

} // namespace

XmlWriter::XmlWriter() {
    m_out.reserve(4096);
    // No line end follows, because newLine() writes one before each element; the document
    // therefore ends without one.
    m_out.append("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>");
}

void XmlWriter::newLine() {
    m_out.append("\r\n");
    // One step per open element, so callers must push or pop m_open at the right moment: a start
    // tag is written before its push, an end tag after its pop, and the two line up.
    for (size_t i = 0; i < m_open.size(); ++i)
        m_out.append("  ");
}

void XmlWriter::closeStartTagForContent() {
    if (m_startTagOpen) {
        m_out.push_back('>');
        m_startTagOpen = false;
    }
}

void XmlWriter::openTag(std::string_view name) {
    closeStartTagForContent();
    newLine();
    m_out.push_back('<');
    m_out.append(name);
}

void XmlWriter::closeTag(std::string_view name) {
    m_out.append("</");
    m_out.append(name);
    m_out.push_back('>');
}

void XmlWriter::startElement(std::string_view name) {
    openTag(name);
    // Stores the view, not a copy, so the characters of `name` must stay alive until the matching
    // endElement().
    m_open.push_back(name);
    m_startTagOpen = true;
}

void XmlWriter::attribute(std::string_view name, std::string_view value) {
    // The flag stays set afterwards, so further attributes can follow until content or the end of
    // the element clears it.
    Q_ASSERT(m_startTagOpen);
    m_out.push_back(' ');
    m_out.append(name);
    m_out.append("=\"");
    m_out.append(value);
    m_out.push_back('"');
}

void XmlWriter::endElement() {
    Q_ASSERT(!m_open.empty());
    const std::string_view name = m_open.back();
    m_open.pop_back();
    // Still set means that nothing was written inside, since every child goes through openTag(),
    // which clears it.
    if (m_startTagOpen) {
        m_out.append(" />");
        m_startTagOpen = false;
    } else {
        newLine();
        closeTag(name);
    }
}

// Opens and closes in one go without touching m_open, so there is no matching endElement() call.
void XmlWriter::textElement(std::string_view name, const QString& text) {
    openTag(name);
    m_out.push_back('>');
    appendEscaped(text);
    closeTag(name);
}

void XmlWriter::asciiElement(std::string_view name, std::string_view text) {
    openTag(name);
    m_out.push_back('>');
    m_out.append(text);
    closeTag(name);
}

void XmlWriter::emptyElement(std::string_view name) {
    openTag(name);
    m_out.append(" />");
}

void XmlWriter::appendEscaped(const QString& text) {
    // Encoded into a buffer on the stack and appended a chunk at a time.
    char chunk[512];
    size_t used = 0;
    const auto put = [&](std::string_view bytes) {
        // Flushes before a piece that would not fit, so a piece is never split. The longest are
        // five bytes, far below the buffer's size.
        if (used + bytes.size() > sizeof chunk) {
            m_out.append(chunk, used);
            used = 0;
        }
        std::copy(bytes.begin(), bytes.end(), chunk + used);
        used += bytes.size();
    };
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        // Quick path for printable ASCII. Tab and line feed miss it but are written unchanged
        // further down.
        if (c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>') {
            if (used == sizeof chunk) {
                m_out.append(chunk, used);
                used = 0;
            }
            chunk[used++] = static_cast<char>(c);
            continue;
        }
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired
        // half keeps its value and is caught by isXmlChar() below.
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        switch (c) {
        case '&':
            put("&amp;");
            continue;
        case '<':
            put("&lt;");
            continue;
        case '>':
            put("&gt;");
            continue;
        case '\r':
            // A raw CR would read back as a line feed.
            put("&#xD;");
            continue;
        default:
            break;
        }
        if (!isXmlChar(c)) {
            // Keeps the first error and skips the character. The code is padded to at least two
            // digits, so U+0001 is reported as 0x01.
            if (m_error.isEmpty())
                m_error = QStringLiteral("hexadecimal value 0x%1 is an invalid character.")
                              .arg(QString::number(static_cast<uint>(c), 16)
                                       .toUpper()
                                       .rightJustified(2, QLatin1Char('0')));
            continue;
        }
        char utf8[4];
        put(std::string_view(utf8, encodeUtf8(utf8, c)));
    }
    // Writes what is left in the buffer; without it the end of the text would be lost.
    m_out.append(chunk, used);
}

QByteArray XmlWriter::finish(QString& error) {
    Q_ASSERT(m_open.empty());
    if (!m_error.isEmpty()) {
        error = m_error;
        return {};
    }
    return QByteArray(m_out.data(), static_cast<qsizetype>(m_out.size()));
}

} // namespace SDK::Detail

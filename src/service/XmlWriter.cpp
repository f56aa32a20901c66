#include "XmlWriter.h"

namespace SDK::Detail {
namespace {

bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(static_cast<char>(c));
    } else if (c < 0x800) {
        out.append(static_cast<char>(0xC0 | (c >> 6)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(static_cast<char>(0xE0 | (c >> 12)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (c >> 18)));
        out.append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void append(QByteArray& out, std::string_view text) {
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

XmlWriter::XmlWriter() {
    m_out.reserve(4096);
    m_out.append("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>");
}

void XmlWriter::newLine() {
    m_out.append("\r\n");
    for (size_t i = 0; i < m_open.size(); ++i)
        m_out.append("  ");
}

void XmlWriter::closeStartTagForContent() {
    if (m_startTagOpen) {
        m_out.append('>');
        m_startTagOpen = false;
    }
}

void XmlWriter::startElement(std::string_view name) {
    closeStartTagForContent();
    newLine();
    m_out.append('<');
    append(m_out, name);
    m_open.push_back(name);
    m_startTagOpen = true;
}

void XmlWriter::attribute(std::string_view name, std::string_view value) {
    Q_ASSERT(m_startTagOpen);
    m_out.append(' ');
    append(m_out, name);
    m_out.append("=\"");
    append(m_out, value);
    m_out.append('"');
}

void XmlWriter::endElement() {
    Q_ASSERT(!m_open.empty());
    const std::string_view name = m_open.back();
    m_open.pop_back();
    if (m_startTagOpen) {
        m_out.append(" />");
        m_startTagOpen = false;
    } else {
        newLine();
        m_out.append("</");
        append(m_out, name);
        m_out.append('>');
    }
}

void XmlWriter::textElement(std::string_view name, const QString& text) {
    closeStartTagForContent();
    newLine();
    m_out.append('<');
    append(m_out, name);
    m_out.append('>');
    appendEscaped(text);
    m_out.append("</");
    append(m_out, name);
    m_out.append('>');
}

void XmlWriter::asciiElement(std::string_view name, std::string_view text) {
    closeStartTagForContent();
    newLine();
    m_out.append('<');
    append(m_out, name);
    m_out.append('>');
    append(m_out, text);
    m_out.append("</");
    append(m_out, name);
    m_out.append('>');
}

void XmlWriter::emptyElement(std::string_view name) {
    closeStartTagForContent();
    newLine();
    m_out.append('<');
    append(m_out, name);
    m_out.append(" />");
}

void XmlWriter::appendEscaped(const QString& text) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    while (p < end) {
        // Runs of plain ASCII go out unchanged.
        const char16_t* run = p;
        while (p < end && *p >= 0x20 && *p < 0x7F && *p != '&' && *p != '<' && *p != '>')
            ++p;
        if (p != run) {
            const qsizetype start = m_out.size();
            m_out.resize(start + (p - run));
            char* out = m_out.data() + start;
            for (const char16_t* c = run; c < p; ++c)
                *out++ = static_cast<char>(*c);
        }
        if (p == end)
            break;

        char32_t c = *p++;
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        switch (c) {
        case '&':
            m_out.append("&amp;");
            continue;
        case '<':
            m_out.append("&lt;");
            continue;
        case '>':
            m_out.append("&gt;");
            continue;
        case '\r':
            // A raw CR would read back as a line feed.
            m_out.append("&#xD;");
            continue;
        default:
            break;
        }
        if (!isXmlChar(c)) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("hexadecimal value 0x%1 is an invalid character.")
                              .arg(QString::number(static_cast<uint>(c), 16)
                                       .toUpper()
                                       .rightJustified(2, QLatin1Char('0')));
            continue;
        }
        appendUtf8(m_out, c);
    }
}

QByteArray XmlWriter::finish() {
    Q_ASSERT(m_open.empty());
    return m_out;
}

} // namespace SDK::Detail

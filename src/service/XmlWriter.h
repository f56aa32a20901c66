#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace SDK::Detail {

// A small writer for the list files, byte for byte as they have always been stored:
// UTF-8 with byte-order mark, the declaration, every element on its own line indented
// by two spaces per level, CR LF line ends, "<name />" for an element closed without
// content. Element and attribute names are ASCII and written as given.
//
// Texts are escaped as character data. A text holding a character that XML 1.0 cannot
// carry (most control characters, U+FFFE, U+FFFF, an unpaired surrogate) fails the
// document: the writer keeps the first such error and the caller drops the bytes.
class XmlWriter {
public:
    XmlWriter();

    void startElement(std::string_view name);
    // Only directly after startElement.
    void attribute(std::string_view name, std::string_view value);
    // Closes the innermost element: in the short form when nothing was written inside.
    void endElement();

    // <name>text</name>; an empty text gives the start tag directly followed by the end
    // tag.
    void textElement(std::string_view name, const QString& text);
    // <name>text</name> for a text that needs no escaping (numbers, names).
    void asciiElement(std::string_view name, std::string_view text);
    // <name /> (the short form).
    void emptyElement(std::string_view name);

    // The finished document; every element must be closed. Null after a text that
    // could not be written, with `error` set.
    QByteArray finish(QString& error);

private:
    // A new line, indented, and "<name"; closes the parent's start tag first.
    void openTag(std::string_view name);
    void closeTag(std::string_view name);
    void newLine();
    void closeStartTagForContent();
    void appendEscaped(const QString& text);

    std::string m_out;
    std::vector<std::string_view> m_open;
    bool m_startTagOpen = false; // "<name" written, waiting for '>' or " />"
    QString m_error;
};

} // namespace SDK::Detail

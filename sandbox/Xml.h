/*
 * Builds an XML document in memory with pugixml and turns it into UTF-8 bytes. A caller creates a
 * Document, hangs elements below root() with Add and List, then calls bytes(). The nodes handed
 * out are handles into the Document's tree, so they must not be used once it is destroyed.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace sandbox::xml {

// Appends <name>text</name> to `parent`; the text is escaped on writing.
inline pugi::xml_node Add(pugi::xml_node parent, const char* name, const QString& text) {
    pugi::xml_node node = parent.append_child(name);
    node.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
    return node;
}

inline pugi::xml_node List(pugi::xml_node parent, const char* name) {
    pugi::xml_node node = parent.append_child(name);
    node.append_attribute("list") = "true";
    return node;
}

// A document with an XML declaration naming UTF-8.
class Document {
public:
    explicit Document(const char* root) { m_root = m_doc.append_child(root); }
    pugi::xml_node root() const { return m_root; }
    QByteArray bytes() const {
        struct Writer : pugi::xml_writer {
            QByteArray out;
            void write(const void* data, size_t size) override {
                out.append(static_cast<const char*>(data), qsizetype(size));
            }
        } writer;
        // pugixml's own declaration is switched off because the one naming the encoding is put in
        // front below; without the flag there would be two.
        m_doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration);
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + writer.out;
    }

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_root;
};

} // namespace sandbox::xml

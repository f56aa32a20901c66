#pragma once

#include <QString>
#include <cstddef>

namespace SDK::Detail {

// How the bytes of a document are to be decoded.
enum class XmlBytes {
    // UTF-8 whatever the declaration says (reply texts, handed over as text).
    Utf8,
    // From the byte-order mark or the declaration, UTF-8 when neither says (files).
    Declared,
};

// Whether `size` bytes at `data` are one well-formed XML 1.0 document: the check that
// decides for every reader of outside XML, made before the tree is built, since the
// tree parser lets undeclared entities, repeated attributes, forbidden characters and
// text after the root element pass.
//
// Documents that declare entities or attribute lists in a document type declaration,
// or refer to entities declared only outside the document, are refused as well: the
// readers do not apply a document type, so they would read such a document otherwise
// than it means (and entity declarations are the stuff of expansion bombs).
//
// The common shape is checked by a fast scan of our own; whatever it does not settle
// goes to expat, a conforming parser, which also gives the reason for a refusal. On
// refusal `error` (when given) says why and where.
bool isWellFormedXml(const char* data, std::size_t size, XmlBytes encoding,
                     QString* error = nullptr);

} // namespace SDK::Detail

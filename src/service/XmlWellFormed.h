#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

// Whether the attribute names of one start tag are all distinct, in time linear in
// their number: a few are compared pairwise, more go through a hash table, and names
// are always compared in full, so names that merely hash alike are never taken for a
// repetition. Names chosen to collide could still make probing slow, so a table that
// needs more probes than a small multiple of the names gives up (`Undecided`) and the
// caller asks a slower judge.
class DistinctNames {
public:
    enum class Verdict { Distinct, Repeated, Undecided };

    Verdict check(const std::vector<std::string_view>& names);

    // FNV-1a, 32 bits.
    static std::uint32_t hash(std::string_view name);

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t index; // into the names, plus one; 0 marks a free slot
    };
    std::vector<Slot> m_slots;
};

} // namespace SDK::Detail

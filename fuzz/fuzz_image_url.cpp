#include "FuzzInput.h"
#include "service/XmlExtractHelper.h"

#include <pugixml.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = replyText(data, size);
    SDK::XmlExtractHelper::ExtractTrackImageUrl(text);

    // The parser reads the reply as it stands instead of with ':' turned into '_';
    // that is sound only while both texts parse alike.
    QByteArray original = text.toUtf8();
    QByteArray replaced = original;
    replaced.replace(':', '_');
    pugi::xml_document a, b;
    const auto ra = a.load_buffer(original.constData(), size_t(original.size()),
                                  pugi::parse_default, pugi::encoding_utf8);
    const auto rb = b.load_buffer(replaced.constData(), size_t(replaced.size()),
                                  pugi::parse_default, pugi::encoding_utf8);
    FUZZ_ASSERT(ra.status == rb.status);
    if (!ra)
        return 0;
    // Same tree, names and texts alike once both read ":" as "_" (a character
    // reference may stand for either in both texts).
    const auto swapped = [](const char* text) {
        QByteArray value(text);
        return value.replace(':', '_');
    };
    pugi::xml_node x = a, y = b;
    while (x || y) {
        FUZZ_ASSERT(x && y && x.type() == y.type());
        FUZZ_ASSERT(swapped(x.name()) == swapped(y.name()));
        FUZZ_ASSERT(swapped(x.value()) == swapped(y.value()));
        pugi::xml_attribute xa = x.first_attribute(), ya = y.first_attribute();
        for (; xa || ya; xa = xa.next_attribute(), ya = ya.next_attribute()) {
            FUZZ_ASSERT(xa && ya);
            FUZZ_ASSERT(swapped(xa.name()) == swapped(ya.name()));
            FUZZ_ASSERT(swapped(xa.value()) == swapped(ya.value()));
        }
        // Next node in document order, in both trees at once.
        if (x.first_child()) {
            x = x.first_child();
            y = y.first_child();
            FUZZ_ASSERT(y);
            continue;
        }
        while (x && !x.next_sibling()) {
            FUZZ_ASSERT(!y.next_sibling());
            x = x.parent();
            y = y.parent();
        }
        if (!x)
            break;
        x = x.next_sibling();
        y = y.next_sibling();
    }
    return 0;
}

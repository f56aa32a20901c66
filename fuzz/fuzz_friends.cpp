/*
 * Parses the bytes as a friends reply; each entry of a returned list must have uid, name and photo
 * set.
 */
#include "FuzzInput.h"
#include "service/XmlExtractHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto friends = SDK::XmlExtractHelper::FriendsExtract(replyText(data, size));
    if (friends)
        for (const auto& item : *friends)
            FUZZ_ASSERT(item.uid && item.name && item.photo);
    return 0;
}

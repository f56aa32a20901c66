/*
 * Parses the bytes as a groups reply; each returned group needs a name, a photo and a gid starting
 * with '-' (0x2d).
 */
#include "FuzzInput.h"
#include "service/XmlExtractHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto groups = SDK::XmlExtractHelper::GroupsExtract(replyText(data, size));
    if (groups)
        for (const auto& group : *groups)
            FUZZ_ASSERT(group.gid && group.gid->startsWith(QLatin1Char(0x2d)) && group.name &&
                        group.photo);
    return 0;
}

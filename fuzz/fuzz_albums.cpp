/*
 * Parses the bytes as an album reply; a returned list must open with an entry whose id is unset.
 */
#include "FuzzInput.h"
#include "service/XmlExtractHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto albums = SDK::XmlExtractHelper::AlbomsExtract(replyText(data, size));
    if (albums)
        FUZZ_ASSERT(!albums->isEmpty() && !albums->first().id);
    return 0;
}

/*
 * Feeds arbitrary bytes, turned into reply text, to the news parser and asserts what each returned
 * track must hold.
 */
#include "FuzzInput.h"
#include "service/XmlExtractHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto tracks = SDK::XmlExtractHelper::ExtractAudioNews(replyText(data, size));
    if (tracks)
        for (const auto& track : *tracks)
            FUZZ_ASSERT(track && track->post && !track->Added());
    return 0;
}

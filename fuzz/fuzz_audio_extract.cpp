/*
 * Runs one text through the track parser, whose tracks must be non-null with aid, url and duration
 * set, then through durationEdit, whose result is ignored.
 */
#include "FuzzInput.h"
#include "service/XmlExtractHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = replyText(data, size);
    const auto tracks = SDK::XmlExtractHelper::AudioExtract(text);
    if (tracks)
        for (const auto& track : *tracks)
            FUZZ_ASSERT(track && track->aid && track->url && track->duration);
    SDK::XmlExtractHelper::durationEdit(text);
    return 0;
}

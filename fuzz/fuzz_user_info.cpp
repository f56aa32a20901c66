#include "FuzzInput.h"
#include "service/UserData.h"
#include "service/XmlExtractHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SDK::UserData::setName(std::nullopt);
    SDK::UserData::setPhoto(std::nullopt);
    SDK::XmlExtractHelper::UserInfoExtract(replyText(data, size));
    // The picture is only ever set together with, and after, the name.
    FUZZ_ASSERT(SDK::UserData::name() || !SDK::UserData::photo());
    return 0;
}

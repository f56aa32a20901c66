// Differential: no reader of ours accepts a document that expat, a conforming XML 1.0
// parser, rejects. The reply parsers get the bytes as the REST client hands them over
// (decoded as UTF-8), the list file readers get them as stored.
#include "FuzzInput.h"
#include "service/LastFM_Auth.h"
#include "service/ListFileFormats.h"
#include "service/XmlExtractHelper.h"

#include <climits>
#include <expat.h>

using SDK::XmlExtractHelper;

namespace {

// Plain expat: no handlers, the encoding forced or taken from the document.
bool expatAccepts(const QByteArray& bytes, const char* encoding) {
    if (bytes.size() > INT_MAX)
        return false;
    XML_Parser parser = XML_ParserCreate(encoding);
    FUZZ_ASSERT(parser);
    const bool ok = XML_Parse(parser, bytes.constData(), int(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString reply = replyText(data, size);
    const bool replyIsXml = expatAccepts(reply.toUtf8(), "UTF-8");
    const bool replyAccepted = XmlExtractHelper::AudioExtract(reply).has_value() ||
                               XmlExtractHelper::ExtractAudioPost(reply).has_value() ||
                               XmlExtractHelper::ExtractAudioNews(reply).has_value() ||
                               XmlExtractHelper::FriendsExtract(reply).has_value() ||
                               XmlExtractHelper::GroupsExtract(reply).has_value() ||
                               XmlExtractHelper::AlbomsExtract(reply).has_value() ||
                               XmlExtractHelper::ExtractTrackImageUrl(reply).has_value() ||
                               SDK::LastFM_Auth::IsAccepted(reply);
    FUZZ_ASSERT(replyIsXml || !replyAccepted);

    const bool fileIsXml = expatAccepts(bytes, nullptr);
    QString error;
    const bool localAccepted = SDK::Detail::readLocalTracks(bytes, error).has_value();
    FUZZ_ASSERT(fileIsXml || !localAccepted);
    const bool downloadsAccepted = SDK::Detail::readDownloadList(bytes, error).has_value();
    FUZZ_ASSERT(fileIsXml || !downloadsAccepted);
    return 0;
}

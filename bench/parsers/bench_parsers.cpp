// The reply parsers and the saved-tracks file against a bare pugixml parse of the same
// bytes (the floor any parser over it pays).
#include "platform/ApplicationData.h"
#include "service/ListFileFormats.h"
#include "service/XmlExtractHelper.h"
#include "service/XmlSerializeHelper.h"
#include "service/XmlWellFormed.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>

using SDK::XmlExtractHelper;
using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracks;

namespace {

// Builds one track from its index alone, so runs parse identical bytes. Each arg call fills every
// place of the lowest number still open, which is why the index appears in the id, artist, title
// and address after one call. For i = 100 the aid is 456239100, the owner 1002 (100 % 7 is 2), the
// duration 220 and the genre 10.
QString audioElement(int i) {
    return QString("<audio><aid>%1</aid><owner_id>%2</owner_id><artist>Исполнитель %1</artist>"
                   "<title>Track title number %1 (Original Mix)</title><duration>%3</duration>"
                   "<url>https://cs1-%4v4.example.net/p%4/0a1b2c3d4e5f%1.mp3?extra=AbCdEfGh_"
                   "IjKlMnOp-QrStUvWx</url><lyrics_id>%5</lyrics_id><genre>%6</genre></audio>")
        .arg(456239000 + i)
        .arg(1000 + i % 7)
        .arg(120 + i % 400)
        .arg(i % 90)
        .arg(2000000 + i)
        .arg(i % 18);
}

// The count element and the number of audio elements both come from `count`, so a reader's result
// can be checked against the number asked for.
QString audioReply(int count) {
    QString xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<response list=\"true\"><count>" +
                  QString::number(count) + "</count>";
    for (int i = 0; i < count; ++i)
        xml += audioElement(i);
    return xml + "</response>";
}

// Every post carries two audio attachments, so a reply of n posts holds 2n tracks;
// BM_ExtractAudioPost_100 relies on that ratio.
QString wallReply(int posts) {
    QString xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<response><count>" +
                  QString::number(posts) + "</count><items>";
    for (int i = 0; i < posts; ++i) {
        // Every third post comes from a group, written as a negative id, the others from a user.
        // Post 3 gives -103 and post 4 gives 5004; both ids have an entry in the lists appended at
        // the end.
        const QString from =
            i % 3 == 0 ? QString::number(-(100 + i % 10)) : QString::number(5000 + i % 30);
        xml += QString("<post><id>%1</id><from_id>%2</from_id><to_id>%2</to_id><date>%3</date>"
                       "<post_type>post</post_type><text>Post text %1 with some words</text>"
                       "<attachments list=\"true\">")
                   .arg(i)
                   .arg(from)
                   .arg(1690000000 + i * 3600);
        // The step of 3 exceeds the two attachments, so no track index repeats within a reply:
        // post 1 uses 3 and 4, post 2 uses 6 and 7.
        for (int a = 0; a < 2; ++a)
            xml += "<attachment><type>audio</type>" + audioElement(i * 3 + a) + "</attachment>";
        xml += "</attachments><comments><count>3</count></comments><likes><count>12</count>"
               "</likes></post>";
    }
    xml += "</items><profiles list=\"true\">";
    // Users 5000 to 5029 cover every value of 5000 + i % 30 above; change the two ranges together,
    // or some posts lose their author's entry.
    for (int u = 0; u < 30; ++u)
        xml += QString("<user><uid>%1</uid><first_name>Имя%1</first_name><last_name>Фамилия%1"
                       "</last_name><sex>1</sex><photo_50>https://p.example/%1.jpg</photo_50>"
                       "</user>")
                   .arg(5000 + u);
    xml += "</profiles><groups list=\"true\">";
    // Groups 100 to 109 match the negated ids -(100 + i % 10) of the posts. The gid itself is
    // positive.
    for (int g = 0; g < 10; ++g)
        xml += QString("<group><gid>%1</gid><name>Group %1</name><screen_name>g%1</screen_name>"
                       "</group>")
                   .arg(100 + g);
    return xml + "</groups></response>";
}

// The titles hold an ampersand and the artists Cyrillic letters, so writing has to escape and
// encode text and reading has to undo both.
AudioTrackList savedTracks(int count) {
    AudioTrackList tracks;
    for (int i = 0; i < count; ++i) {
        auto t = std::make_shared<AudioTracks>();
        t->aid = QString::number(456239000 + i);
        t->localUri = QString("/home/user/Music/Zandole Cache/Track title number %1.mp3").arg(i);
        t->url = QString("https://cs1-%1v4.example.net/p%1/0a1b2c3d4e5f%2.mp3?extra=AbCd_EfGh")
                     .arg(i % 90)
                     .arg(i);
        t->title = QString("Track title number %1 & friends").arg(i);
        t->artist = QString("Исполнитель %1").arg(i % 500);
        t->owner_id = QString::number(1000 + i % 7);
        // Seconds are padded to two digits: i = 65 gives 2 + 0 minutes and 5 seconds, "2:05".
        t->duration = QString("%1:%2").arg(2 + i % 5).arg(i % 60, 2, 10, QLatin1Char('0'));
        tracks << t;
    }
    return tracks;
}

// The document is created inside the loop, so building and freeing the tree are both timed.
// load_buffer parses a copy of its own and leaves `bytes` unchanged for the next iteration.
void bareParse(benchmark::State& state, const QByteArray& bytes) {
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                      pugi::parse_default, pugi::encoding_auto));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Built on the first call and kept until exit, like the three inputs below, so all benchmarks of
// one input work on the same data.
const QString& audio300() {
    static const QString reply = audioReply(300);
    return reply;
}
const QString& wall100() {
    static const QString reply = wallReply(100);
    return reply;
}
const AudioTrackList& tracks10k() {
    static const AudioTrackList tracks = savedTracks(10000);
    return tracks;
}
// The input of the reading benchmarks is produced by the writer measured in BM_LocalWrite_10k, so
// a change of the written format also changes what they read.
const QByteArray& local10k() {
    static const QByteArray bytes = [] {
        QString error;
        return SDK::Detail::writeLocalTracks(tracks10k(), error);
    }();
    return bytes;
}

void BM_BareParse_Audio300(benchmark::State& state) {
    bareParse(state, audio300().toUtf8());
}
// The well-formedness check every reader makes before the tree is built.
void BM_WellFormed_Audio300(benchmark::State& state) {
    const QByteArray bytes = audio300().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(SDK::Detail::isWellFormedXml(
            bytes.constData(), size_t(bytes.size()), SDK::Detail::XmlBytes::Utf8));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
void BM_WellFormed_Local10k(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(SDK::Detail::isWellFormedXml(
            local10k().constData(), size_t(local10k().size()), SDK::Detail::XmlBytes::Declared));
    state.SetBytesProcessed(state.iterations() * local10k().size());
}

// Two replies of about 1 MB: an ordinary one (3,000 tracks), and one whose root holds
// 80,000 attributes, which the duplicate-attribute check must not make quadratic.
const QByteArray& audio1MB() {
    static const QByteArray bytes = audioReply(3000).toUtf8();
    return bytes;
}
const QByteArray& attributes80k() {
    static const QByteArray bytes = [] {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<response";
        for (int i = 0; i < 80000; ++i)
            xml += " a" + QByteArray::number(i) + "=\"xyz\"";
        return xml + "><count>0</count></response>";
    }();
    return bytes;
}
// The worst case left: tags whose names are crafted to hash alike, which the fast check
// hands to expat. 400 tags of 64 such names each.
const QByteArray& hashAlike1MB() {
    static const QByteArray bytes = [] {
        const char* pairs[6][2] = {{"ahikxw", "arjtra"}, {"aiqkyl", "baagaa"},
                                   {"aooxzi", "baraia"}, {"amxfrw", "awkexa"},
                                   {"ahpgni", "bbvsaa"}, {"aoxfrw", "aukexa"}};
        QByteArray tag = "<album";
        for (unsigned n = 0; n < 64; ++n) {
            tag += ' ';
            for (unsigned piece = 0; piece < 6; ++piece)
                tag += pairs[piece][(n >> piece) & 1];
            tag += "=\"1\"";
        }
        tag += "/>";
        return "<response>" + tag.repeated(400) + "</response>";
    }();
    return bytes;
}
void wellFormed(benchmark::State& state, const QByteArray& bytes) {
    for (auto _ : state)
        benchmark::DoNotOptimize(SDK::Detail::isWellFormedXml(
            bytes.constData(), size_t(bytes.size()), SDK::Detail::XmlBytes::Utf8));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
void BM_WellFormed_Audio1MB(benchmark::State& state) {
    wellFormed(state, audio1MB());
}
void BM_WellFormed_Attributes80k(benchmark::State& state) {
    wellFormed(state, attributes80k());
}
// The whole read of such a reply, as the album list makes it on the UI thread.
void albumsRead(benchmark::State& state, const QByteArray& bytes) {
    const QString reply = QString::fromUtf8(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(XmlExtractHelper::AlbomsExtract(reply));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
void BM_WellFormed_HashAlike1MB(benchmark::State& state) {
    wellFormed(state, hashAlike1MB());
}
void BM_AlbumsRead_Audio1MB(benchmark::State& state) {
    albumsRead(state, audio1MB());
}
void BM_AlbumsRead_Attributes80k(benchmark::State& state) {
    albumsRead(state, attributes80k());
}

void BM_AudioExtract_300(benchmark::State& state) {
    for (auto _ : state) {
        auto tracks = XmlExtractHelper::AudioExtract(audio300());
        if (!tracks || tracks->size() != 300)
            state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(tracks);
    }
}

// What building the records alone costs: 300 records with six texts decoded from
// UTF-8, appended to a list and released again.
void BM_RecordsOnly_300(benchmark::State& state) {
    // The order matters: the record below picks each text by its position. The artist is the one
    // text with characters of more than one byte in UTF-8.
    const char* texts[] = {"456239001",     "1001",
                           "Исполнитель 1", "Track title number 1",
                           "2:01",          "https://cs1-1v4.example.net/p1/0a1b2c3d4e5f1.mp3"};
    // The list lives inside the loop body, so releasing all 300 records falls into the measured
    // time.
    for (auto _ : state) {
        AudioTrackList tracks;
        for (int i = 0; i < 300; ++i) {
            auto t = std::make_shared<AudioTracks>();
            t->aid = QString::fromUtf8(texts[0]);
            t->owner_id = QString::fromUtf8(texts[1]);
            t->artist = QString::fromUtf8(texts[2]);
            t->title = QString::fromUtf8(texts[3]);
            t->duration = QString::fromUtf8(texts[4]);
            t->url = QString::fromUtf8(texts[5]);
            t->setAdded(false);
            // Moving the pointer into the list spares an atomic increment and decrement of its
            // reference count per record.
            tracks.append(std::move(t));
        }
        benchmark::DoNotOptimize(tracks);
    }
}

void BM_BareParse_Wall100(benchmark::State& state) {
    bareParse(state, wall100().toUtf8());
}
// 100 posts with two audio attachments each must give 200 tracks; adjust the number if wallReply
// changes.
void BM_ExtractAudioPost_100(benchmark::State& state) {
    for (auto _ : state) {
        auto tracks = XmlExtractHelper::ExtractAudioPost(wall100());
        if (!tracks || tracks->size() != 200)
            state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(tracks);
    }
}

void BM_BareParse_Local10k(benchmark::State& state) {
    bareParse(state, local10k());
}
// The bytes are already in memory, so this times the reader without any file access;
// BM_XmlDeserialize_10k is its counterpart with the file.
void BM_LocalRead_10k(benchmark::State& state) {
    for (auto _ : state) {
        QString error;
        auto tracks = SDK::Detail::readLocalTracks(local10k(), error);
        if (!tracks || tracks->size() != 10000)
            state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(tracks);
    }
    state.SetBytesProcessed(state.iterations() * local10k().size());
}
void BM_LocalWrite_10k(benchmark::State& state) {
    for (auto _ : state) {
        QString error;
        QByteArray bytes = SDK::Detail::writeLocalTracks(tracks10k(), error);
        benchmark::DoNotOptimize(bytes);
    }
    // The rate is counted over the size of local10k, which the same writer made from the same
    // tracks.
    state.SetBytesProcessed(state.iterations() * local10k().size());
}
// The whole operations, file work included (temporary file, sync, rename).
void BM_XmlSerialize_10k(benchmark::State& state) {
    for (auto _ : state)
        SDK::XmlSerializeHelper::XmlSerialize(tracks10k());
}
// Writes the file first, outside the loop, so that this benchmark also works when a filter runs it
// alone or before BM_XmlSerialize_10k.
void BM_XmlDeserialize_10k(benchmark::State& state) {
    SDK::XmlSerializeHelper::XmlSerialize(tracks10k());
    for (auto _ : state) {
        auto tracks = SDK::XmlSerializeHelper::XmlDeserialize();
        if (tracks.size() != 10000)
            state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(tracks);
    }
}

BENCHMARK(BM_BareParse_Audio300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WellFormed_Audio300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WellFormed_Audio1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WellFormed_Attributes80k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WellFormed_HashAlike1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlbumsRead_Audio1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlbumsRead_Attributes80k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioExtract_300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordsOnly_300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareParse_Wall100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractAudioPost_100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareParse_Local10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WellFormed_Local10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalRead_10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalWrite_10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlSerialize_10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlDeserialize_10k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Keep freed memory in the process: otherwise whether a large buffer is mapped
    // afresh (and faulted in page by page) in an iteration depends on what ran before,
    // and that noise swamps the parsing work being compared.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // The top of the heap goes back to the system only once more than this much of it is free. 512
    // << 20 is 536870912, which still fits the int that mallopt takes.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // Must outlive the benchmarks: the folder and everything in it are deleted when main returns.
    QTemporaryDir folder;
    // Set before any benchmark runs, so that the saved-tracks file of the whole-operation
    // benchmarks lands in the temporary folder.
    qputenv("ZANDOLE_LOCAL_FOLDER", folder.path().toUtf8());
    platform::ApplicationData::Reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

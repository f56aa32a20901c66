#include "TestEnvironment.h"
#include "service/UserData.h"
#include "service/XmlExtractHelper.h"
#include "service/XmlWellFormed.h"

#include <QtTest>
#include <array>
#include <cmath>

using platform::OptionalText;
using SDK::XmlExtractHelper;
using SDK::Data::AudioTrackList;

namespace {

// Builds one audio element with its six fields in a fixed order, leaving out the field named by
// skip. Artist, title and url come from aid, so audio("3") has artist "A3", title "T3" and url
// "u3". The default owner "1" matters to the tests that set a user id.
QString audio(const QString& aid, const QString& owner = "1", const QString& duration = "187",
              const QString& skip = {}) {
    QString xml = "<audio>";
    const QList<QPair<QString, QString>> fields = {{"aid", aid},           {"owner_id", owner},
                                                   {"artist", "A" + aid},  {"title", "T" + aid},
                                                   {"duration", duration}, {"url", "u" + aid}};
    // The two-argument arg() puts in both values in one pass, so a percent sign inside a value
    // would not be taken for a placeholder.
    for (const auto& [name, value] : fields)
        if (name != skip)
            xml += QString("<%1>%2</%1>").arg(name, value);
    return xml + "</audio>";
}

// One row per item of a result, or the single row "<absent>" for an absent result.
template <typename List, typename Row>
QStringList rowsOrAbsent(const std::optional<List>& list, Row row) {
    // Absent gets a row of its own because an empty list already stands for a present result
    // without items.
    if (!list)
        return {"<absent>"};
    QStringList rows;
    for (const auto& item : *list)
        rows << row(item);
    return rows;
}

// Dereferences the optional without a test, so the caller has to know that the result is present.
QStringList aids(const std::optional<AudioTrackList>& tracks) {
    QStringList result;
    for (const auto& t : *tracks)
        result << t->aid.value_or("<absent>");
    return result;
}

// Joins the aid and post text of each track, as in "1|X 22.07 в 6:26". As in aids(), the optional
// must hold a value.
QStringList posts(const std::optional<AudioTrackList>& tracks) {
    QStringList result;
    for (const auto& t : *tracks)
        result << t->aid.value_or("") + "|" + t->post.value_or("<absent>");
    return result;
}

// Pairs of names with equal FNV-1a hashes.
const QStringList hashAlike = {"costarring", "liquid", "declinate", "macallums",
                               "altarage",   "zinke",  "altarages", "zinkes"};
// 64 names with one FNV-1a hash: the pieces of each pair lead from the same hash state
// to the same next one, so any choice of one piece per pair hashes alike.
QStringList manyNamesThatHashAlike() {
    const std::array<std::array<const char*, 2>, 6> pairs{{{"ahikxw", "arjtra"},
                                                           {"aiqkyl", "baagaa"},
                                                           {"aooxzi", "baraia"},
                                                           {"amxfrw", "awkexa"},
                                                           {"ahpgni", "bbvsaa"},
                                                           {"aoxfrw", "aukexa"}}};
    QStringList names;
    for (unsigned n = 0; n < 1u << pairs.size(); ++n) {
        QString name;
        for (std::size_t piece = 0; piece < pairs.size(); ++piece)
            name += pairs[piece][(n >> piece) & 1];
        names << name;
    }
    return names;
}
QStringList numberedNames(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << "a" + QString::number(i);
    return names;
}
QString attributes(const QStringList& names) {
    QString text;
    for (const QString& name : names)
        text += " " + name + "=\"v\"";
    return text;
}

// 2023-07-22 04:26:40 UTC, 6:26 in Berlin summer time.
const QString summerDate = "1690000000";
// The day and the hour carry no leading zero, while month and minutes have two digits. It has to
// stay in step with summerDate, which the post builder uses as its default date.
const QString summer = "22.07 в 6:26";

} // namespace

class ReplyParsersTest : public QObject {
    Q_OBJECT

private slots:
    void audioExtract_data();
    void audioExtract();
    void audioExtractReadsFieldsAndAddedFlag();
    void durationEdit_data();
    void durationEdit();
    void postAuthorsAndSkipRules_data();
    void postAuthorsAndSkipRules();
    void newsReadsItemsAndSourceId();
    void postDateInLocalTime_data();
    void postDateInLocalTime();
    void unixTimeStampOutOfRange();
    void groupsExtract_data();
    void groupsExtract();
    void groupsMergesRecordsOfOneGid();
    void albomsExtract_data();
    void albomsExtract();
    void friendsExtract();
    void userInfoExtract();
    void extractTrackImageUrl_data();
    void extractTrackImageUrl();
    void absentInputGivesAbsentResult();
    void wellFormednessDecides_data();
    void wellFormednessDecides();
    void deepNestingIsHarmless();
    void distinctNames_data();
    void distinctNames();

private:
    // As a member it is constructed before the first slot runs and destroyed after the last one,
    // so it spans the whole run.
    test::TestEnvironment m_env;
};

void ReplyParsersTest::audioExtract_data() {
    QTest::addColumn<OptionalText>("reply");
    QTest::addColumn<QStringList>("expected"); // "<absent>" alone: absent result

    // An audio without one of its fields is dropped alone: items 1 and 3 around it are kept.
    QTest::newRow("second without url")
        << OptionalText("<response><items>" + audio("1") + audio("2", "1", "5", "url") +
                        audio("3") + "</items></response>")
        << QStringList{"1", "3"};
    // The three bad durations are a word, a fraction and 9999999999, which is above the 32-bit
    // maximum of 2147483647. Each costs only its own item, which leaves aid 4.
    QTest::newRow("duration not whole")
        << OptionalText("<response>" + audio("1", "1", "abc") + audio("2", "1", "1.5") +
                        audio("3", "1", "9999999999") + audio("4") + "</response>")
        << QStringList{"4"};
    // The root is itself an audio and holds another one two levels down. Both are found, the outer
    // first. Its empty artist, title and url count as present, unlike a missing field.
    QTest::newRow("any depth, nested, root itself")
        << OptionalText("<audio><aid>0</aid><owner_id>1</owner_id><artist/><title/>"
                        "<duration>1</duration><url/><x><y>" +
                        audio("1") + "</y></x></audio>")
        << QStringList{"0", "1"};
    // A well-formed reply without audio elements gives an empty list, not an absent one.
    QTest::newRow("error document")
        << OptionalText("<error><error_code>5</error_code></error>") << QStringList{};
    QTest::newRow("not xml") << OptionalText("<response><audio>") << QStringList{"<absent>"};
    QTest::newRow("two roots") << OptionalText("<a/><b/>") << QStringList{"<absent>"};
    // The optional holds a value here, but an empty text has no root element, so it ends up like
    // malformed XML.
    QTest::newRow("empty text") << OptionalText("") << QStringList{"<absent>"};
}

void ReplyParsersTest::audioExtract() {
    QFETCH(OptionalText, reply);
    QFETCH(QStringList, expected);
    const auto tracks = XmlExtractHelper::AudioExtract(reply);
    // The test for presence has to come before aids(), which dereferences its argument.
    QCOMPARE(tracks ? aids(tracks) : QStringList{"<absent>"}, expected);
}

void ReplyParsersTest::audioExtractReadsFieldsAndAddedFlag() {
    // The flag is judged against this id, so it has to be set before the extraction. Owner "770"
    // starts with "77" and must still not match, which shows that the whole id is compared.
    SDK::UserData::setUserId(QString("77"));
    const auto tracks = XmlExtractHelper::AudioExtract(
        "<response>" + audio("1", "77") + audio("2", "770") +
        "<audio><aid>3</aid><owner_id>77</owner_id><artist>R &amp; B<![CDATA[ <x>]]></artist>"
        "<title></title><duration> 3725 </duration><url>http://h/a?b=1&amp;c=2</url></audio>"
        "</response>");
    // QVERIFY leaves the function when it fails, which keeps the dereferences below from touching
    // an absent result.
    QVERIFY(tracks);
    QCOMPARE(tracks->size(), 3);
    QCOMPARE(tracks->at(0)->Added(), true);
    QCOMPARE(tracks->at(1)->Added(), false);
    const auto& t = *tracks->at(2);
    QCOMPARE(t.Added(), true);
    // Character references are resolved and the CDATA section is appended to the text before it:
    // "R & B" and " <x>" make one string.
    QCOMPARE(t.artist, OptionalText("R & B <x>"));
    QCOMPARE(t.title, OptionalText(""));
    // The white space around 3725 is ignored. 3725 s = 1 h (3600) + 2 min (120) + 5 s, and minutes
    // are padded to two digits once there is an hour.
    QCOMPARE(t.duration, OptionalText("1:02:05"));
    QCOMPARE(t.url, OptionalText("http://h/a?b=1&c=2"));
    // A plain audio outside any post carries no post text, which is absent and not empty.
    QCOMPARE(t.post, OptionalText());
    // With no user id set, the same owner "77" that matched above no longer counts as the user's
    // own.
    SDK::UserData::setUserId(std::nullopt);
    QCOMPARE(XmlExtractHelper::AudioExtract("<r>" + audio("1", "77") + "</r>")->at(0)->Added(),
             false);
}

void ReplyParsersTest::durationEdit_data() {
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<OptionalText>("expected");
    QTest::newRow("0") << "0" << OptionalText("0:00");
    QTest::newRow("59") << "59" << OptionalText("0:59");
    QTest::newRow("187") << "187" << OptionalText("3:07");
    QTest::newRow("3599") << "3599" << OptionalText("59:59");
    // 3599 is the last value without an hour part. From 3600 on the hour appears and the minutes
    // get a leading zero.
    QTest::newRow("3600") << "3600" << OptionalText("1:00:00");
    QTest::newRow("3725") << "3725" << OptionalText("1:02:05");
    // Whole days are dropped: 90000 s is 25 hours, of which 1 hour remains after taking off 24.
    QTest::newRow("25 hours") << "90000" << OptionalText("1:00:00");
    // Leading and trailing white space and a plus sign are accepted, whereas the row "inner space"
    // shows that a blank between digits is not.
    QTest::newRow("white space and sign") << " \t+42\r\n" << OptionalText("0:42");
    // The sign does not appear in the text: -187 reads the same as 187.
    QTest::newRow("negative") << "-187" << OptionalText("3:07");
    // 2147483647 s is 24855 days and 11647 s. The days fall away, and 11647 s = 3 h 14 min 7 s.
    QTest::newRow("int max") << "2147483647" << OptionalText("3:14:07");
    QTest::newRow("int min") << "-2147483648" << OptionalText("14:08");
    // One more than the largest 32-bit int, so there is no result instead of a wrapped number.
    QTest::newRow("overflow") << "2147483648" << OptionalText();
    QTest::newRow("fraction") << "1.5" << OptionalText();
    QTest::newRow("letters") << "abc" << OptionalText();
    QTest::newRow("empty") << "" << OptionalText();
    QTest::newRow("sign only") << "-" << OptionalText();
    QTest::newRow("inner space") << "1 2" << OptionalText();
    // U+0661 is a decimal digit in Unicode, but only ASCII digits are accepted.
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0661") << OptionalText();
}

void ReplyParsersTest::durationEdit() {
    QFETCH(QString, seconds);
    QFETCH(OptionalText, expected);
    QCOMPARE(XmlExtractHelper::durationEdit(seconds), expected);
}

// Each expected row is "aid|author date". The rows tell apart two kinds of failure: an unknown
// author still yields tracks under a fallback name, while broken data ends the post it belongs to
// and leaves the other posts alone.
void ReplyParsersTest::postAuthorsAndSkipRules_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("expected");

    // All three values go into one arg() call, so text in body is never searched for placeholders.
    const auto post = [](const QString& from, const QString& body,
                         const QString& date = summerDate) {
        return QString("<post><date>%1</date><from_id>%2</from_id>%3</post>").arg(date, from, body);
    };
    // One user, 7 "Ann Lee", and one group, 5 "X", shared by most rows. A post refers to a user by
    // a positive from_id and to a group by a negative one, so -5 means gid 5.
    const QString authors = "<profiles><user><uid>7</uid><first_name>Ann</first_name>"
                            "<last_name>Lee</last_name></user></profiles>"
                            "<groups><group><gid>5</gid><name>X</name></group></groups>";

    // The authors follow the post here and precede it in the next row: their place in the reply
    // must not matter.
    QTest::newRow("group author") << "<response>" + post("-5", audio("1")) + authors + "</response>"
                                  << QStringList{"1|X " + summer};
    QTest::newRow("user author") << "<response>" + authors + post("7", audio("1")) + "</response>"
                                 << QStringList{"1|Ann Lee " + summer};
    // Neither user 8 nor group 6 is in the reply. That is no failure, and both tracks are kept
    // with the fallback author.
    QTest::newRow("unknown author")
        << "<response>" + authors + post("8", audio("1")) + post("-6", audio("2")) + "</response>"
        << QStringList{"1|Неизвестный источник " + summer, "2|Неизвестный источник " + summer};
    // Audio 2 ends its post: audio 1, read before it, stays, and audio 3 after it is lost. The
    // next post is read as usual, which gives 4. A plain audio list differs, since there only the
    // incomplete item is dropped.
    QTest::newRow("second audio lacks title")
        << "<response>" + authors +
               post("7", audio("1") + audio("2", "1", "5", "title") + audio("3")) +
               post("7", audio("4")) + "</response>"
        << QStringList{"1|Ann Lee " + summer, "4|Ann Lee " + summer};
    // Audio is found at any depth inside the post, and the nested one takes the author and date of
    // the enclosing post.
    QTest::newRow("repost audio nested in post")
        << "<response>" + authors +
               post("7", "<attachments>" + audio("1") + "</attachments><copy_history>" +
                             audio("2") + "</copy_history>") +
               "</response>"
        << QStringList{"1|Ann Lee " + summer, "2|Ann Lee " + summer};
    QTest::newRow("empty from_id fails post")
        << "<response>" + authors + post("", audio("1")) + post("7", audio("2")) + "</response>"
        << QStringList{"2|Ann Lee " + summer};
    // "NaN" and "1e300" can be read as floating-point numbers but give no valid date, so they fail
    // the post just as "soon" and a missing date do. Only post 5 has a usable date.
    QTest::newRow("missing date or bad date fails post")
        << "<response>" + authors + "<post><from_id>7</from_id>" + audio("1") + "</post>" +
               post("7", audio("2"), "soon") + post("7", audio("3"), "NaN") +
               post("7", audio("4"), "1e300") + post("7", audio("5")) + "</response>"
        << QStringList{"5|Ann Lee " + summer};
    // Users are searched in document order, and one without uid met before the match fails the
    // post. The search for group 5 does not look at users, so audio 2 still gets its author.
    QTest::newRow("user without uid before match fails post")
        << "<response><profiles><user><first_name>N</first_name></user></profiles>" + authors +
               post("7", audio("1")) + post("-5", audio("2")) + "</response>"
        << QStringList{"2|X " + summer};
    // The search for 7 stops at Ann Lee and never reaches the incomplete user. The search for 9
    // goes past her, meets it and fails, so audio 2 is missing from the result instead of having
    // the fallback author.
    QTest::newRow("user without uid after match is harmless")
        << "<response>" + authors + "<user><first_name>N</first_name></user>" +
               post("7", audio("1")) + post("9", audio("2")) + "</response>"
        << QStringList{"1|Ann Lee " + summer};
    // Once the uid matches, both names are required. A missing one fails the post and does not
    // lead to the fallback author.
    QTest::newRow("matching user without last name fails post")
        << "<response><user><uid>7</uid><first_name>Ann</first_name></user>" +
               post("7", audio("1")) + "</response>"
        << QStringList{};
    QTest::newRow("first matching user wins")
        << "<response>" + authors +
               "<user><uid>7</uid><first_name>B</first_name><last_name>C</last_name></user>" +
               post("7", audio("1")) + "</response>"
        << QStringList{"1|Ann Lee " + summer};
    QTest::newRow("matching group without name fails post")
        << "<response><group><gid>5</gid></group>" + post("-5", audio("1")) + "</response>"
        << QStringList{};
    // As with plain audio lists, a well-formed reply without posts gives a present, empty list.
    QTest::newRow("error document") << "<error><error_code>5</error_code></error>" << QStringList{};
}

void ReplyParsersTest::postAuthorsAndSkipRules() {
    QFETCH(QString, reply);
    QFETCH(QStringList, expected);
    const auto tracks = XmlExtractHelper::ExtractAudioPost(reply);
    // posts() and the loop below dereference the result, so its presence is settled first.
    QVERIFY(tracks);
    QCOMPARE(posts(tracks), expected);
    for (const auto& t : *tracks)
        QCOMPARE(t->Added(), false);
}

// The two functions share one reply but read different elements: news takes the item with its
// source_id, posts take the post with its from_id. One reply holding both shows that neither picks
// up the other's audio.
void ReplyParsersTest::newsReadsItemsAndSourceId() {
    // The same id as the default owner of audio(), so a plain audio list would flag these tracks
    // as added. The check below shows that news tracks are not flagged even then.
    SDK::UserData::setUserId(QString("1"));
    const QString reply = "<response><items><item><date>" + summerDate +
                          "</date><source_id>-5</source_id>" + audio("1") +
                          "</item><post><date>1</date><from_id>-5</from_id>" + audio("2") +
                          "</post></items><groups><group><gid>5</gid><name>X</name></group>"
                          "</groups></response>";
    QCOMPARE(posts(XmlExtractHelper::ExtractAudioNews(reply)), QStringList{"1|X " + summer});
    QCOMPARE(XmlExtractHelper::ExtractAudioNews(reply)->at(0)->Added(), false);
    QCOMPARE(XmlExtractHelper::ExtractAudioPost(reply)->size(), 1);
    // Unclosed elements make the reply malformed, so the result is absent and not an empty list.
    QVERIFY(!XmlExtractHelper::ExtractAudioNews(QString("<items><item>")));
    // Clears the id again, since it would otherwise stay set for the tests that run later.
    SDK::UserData::setUserId(std::nullopt);
}

void ReplyParsersTest::postDateInLocalTime_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");
    // 22:13:20 UTC on 14 November 2023. Berlin is one hour ahead in winter and two in summer, so
    // this row and the next need different offsets.
    QTest::newRow("winter") << "1700000000"
                            << "14.11 в 23:13";
    QTest::newRow("summer") << summerDate << summer;
    // One second before 2024 in UTC, but already 0:59 on 1 January in Berlin: day, month and year
    // all come from the local date.
    QTest::newRow("year change") << "1704067199"
                                 << "1.01 в 0:59";
    // The date is read as a floating-point number with white space around it allowed, so 1.69e9 is
    // the same instant as summerDate.
    QTest::newRow("fraction and exponent") << " 1.69e9 "
                                           << "22.07 в 6:26";
    QTest::newRow("epoch") << "0"
                           << "1.01 в 1:00";
}

void ReplyParsersTest::postDateInLocalTime() {
    QFETCH(QString, date);
    QFETCH(QString, expected);
    // The reply has no users, so from_id 3 leads to the fallback author that the comparison
    // expects in front of the date.
    const auto tracks = XmlExtractHelper::ExtractAudioPost(
        "<r><post><date>" + date + "</date><from_id>3</from_id>" + audio("1") + "</post></r>");
    QCOMPARE(posts(tracks), QStringList{"1|Неизвестный источник " + expected});
    // The same instant as the public conversion gives it.
    const QDateTime local = XmlExtractHelper::UnixTimeStampToDateTime(date.trimmed().toDouble());
    // The Cyrillic letter is no format character of QDateTime, so it passes into the text
    // unchanged.
    QCOMPARE(local.toString("d.MM в H:mm"), expected);
}

// A number that cannot become a date gives an invalid QDateTime, which callers can test with
// isValid(). -1e12 is finite, but lies more than 31000 years before the epoch.
void ReplyParsersTest::unixTimeStampOutOfRange() {
    QVERIFY(!XmlExtractHelper::UnixTimeStampToDateTime(std::nan("")).isValid());
    QVERIFY(!XmlExtractHelper::UnixTimeStampToDateTime(INFINITY).isValid());
    QVERIFY(!XmlExtractHelper::UnixTimeStampToDateTime(1e300).isValid());
    QVERIFY(!XmlExtractHelper::UnixTimeStampToDateTime(-1e12).isValid());
    // The fraction of a second is kept to the millisecond: 0.5 s becomes 500 ms. The result is in
    // local time, on which the post dates rely.
    const QDateTime epoch = XmlExtractHelper::UnixTimeStampToDateTime(0.5);
    QCOMPARE(epoch.toMSecsSinceEpoch(), 500);
    QCOMPARE(epoch.timeSpec(), Qt::LocalTime);
}

// Groups are stricter than the other lists: one incomplete group makes the whole result absent
// instead of being skipped. The gid comes back with a minus sign, the form in which posts refer to
// a group.
void ReplyParsersTest::groupsExtract_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("expected"); // "<absent>" alone: absent result
    const auto group = [](const QString& body) { return "<group>" + body + "</group>"; };
    QTest::newRow("two groups") << "<response><count>2</count>" +
                                       group("<gid>5</gid><name>A</name><photo_200>p</photo_200>") +
                                       group("<gid>6</gid><name>B</name><photo_200>q</photo_200>") +
                                       "</response>"
                                << QStringList{"-5|A|p", "-6|B|q"};
    // The record keeps the place and the values of the first element with gid 5, so "C" and "r" do
    // not appear.
    QTest::newRow("same gid twice gives one record")
        << "<response>" + group("<gid>5</gid><name>A</name><photo_200>p</photo_200>") +
               group("<gid>6</gid><name>B</name><photo_200>q</photo_200>") +
               group("<gid>5</gid><name>C</name><photo_200>r</photo_200>") + "</response>"
        << QStringList{"-5|A|p", "-6|B|q"};
    // The complete first group does not save the result: a single group without gid makes all of
    // it absent.
    QTest::newRow("group without gid")
        << "<response>" + group("<gid>5</gid><name>A</name><photo_200>p</photo_200>") +
               group("<name>B</name><photo_200>q</photo_200>") + "</response>"
        << QStringList{"<absent>"};
    QTest::newRow("gid without name")
        << "<response>" + group("<gid>5</gid><photo_200>p</photo_200>") + "</response>"
        << QStringList{"<absent>"};
    QTest::newRow("gid without photo")
        << "<response>" + group("<gid>5</gid><name>A</name>") + "</response>"
        << QStringList{"<absent>"};
    // The group itself is complete, so it is the name of the root element that decides here.
    QTest::newRow("root not response")
        << "<error>" + group("<gid>5</gid><name>A</name><photo_200>p</photo_200>") + "</error>"
        << QStringList{"<absent>"};
    QTest::newRow("error document")
        << "<error><error_code>5</error_code></error>" << QStringList{"<absent>"};
    // Only direct children of the root count. The nested group has no gid and would make the
    // result absent if it were read, so the empty list proves that it is passed over.
    QTest::newRow("nested groups are not read")
        << "<response><items>" + group("<name>B</name>") + "</items></response>" << QStringList{};
    QTest::newRow("not xml") << "<response>" << QStringList{"<absent>"};
}

void ReplyParsersTest::groupsExtract() {
    QFETCH(QString, reply);
    QFETCH(QStringList, expected);
    const auto groups = XmlExtractHelper::GroupsExtract(reply);
    // The three fields are dereferenced without a test, which relies on the rule that a present
    // result holds only complete groups.
    QCOMPARE(
        rowsOrAbsent(groups, [](const auto& g) { return *g.gid + "|" + *g.name + "|" + *g.photo; }),
        expected);
}

void ReplyParsersTest::groupsMergesRecordsOfOneGid() {
    // Name and picture may come from different elements of the same gid.
    const auto groups = XmlExtractHelper::GroupsExtract(
        QString("<response><group><gid>5</gid><photo_200>p</photo_200></group>"
                "<group><gid>5</gid><name>A</name><photo_200>q</photo_200></group></response>"));
    QVERIFY(groups);
    QCOMPARE(groups->size(), 1);
    QCOMPARE(groups->at(0).name, OptionalText("A"));
    // The first value found for a field wins: "p" from the first element stays although the second
    // one brings "q". The name is missing in the first element and is filled in from the second.
    QCOMPARE(groups->at(0).photo, OptionalText("p"));
}

void ReplyParsersTest::albomsExtract_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("expected"); // "<absent>" alone: absent result
    // The list starts with an entry titled "все" that has neither id nor owner and does not come
    // from the reply. Albums are found at any depth, so 11 inside x is read, and the one without
    // album_id is skipped.
    QTest::newRow("albums")
        << "<response><count>2</count><album><owner_id>1</owner_id><album_id>10</album_id>"
           "<title>Rock</title></album><x><album><owner_id>1</owner_id><album_id>11</album_id>"
           "<title>Jazz</title></album></x><album><owner_id>1</owner_id><title>No id</title>"
           "</album></response>"
        << QStringList{"-|-|все", "10|1|Rock", "11|1|Jazz"};
    // The reply is well-formed but has no albums, so just the fixed first entry remains.
    QTest::newRow("error document")
        << "<error><error_code>15</error_code></error>" << QStringList{"-|-|все"};
    QTest::newRow("not xml") << "no xml" << QStringList{"<absent>"};
}

void ReplyParsersTest::albomsExtract() {
    QFETCH(QString, reply);
    QFETCH(QStringList, expected);
    const auto albums = XmlExtractHelper::AlbomsExtract(reply);
    QCOMPARE(rowsOrAbsent(albums,
                          [](const auto& a) {
                              return a.id.value_or("-") + "|" + a.owner_id.value_or("-") + "|" +
                                     a.title.value_or("-");
                          }),
             expected);
}

// User 2 has no photo_200 and is left out without affecting the others. User 3 is found although
// it is nested deeper.
void ReplyParsersTest::friendsExtract() {
    const auto friends = XmlExtractHelper::FriendsExtract(
        QString("<response><user><uid>1</uid><first_name>Ann</first_name><last_name>Lee"
                "</last_name><photo_200>p1</photo_200></user><user><uid>2</uid><first_name>B"
                "</first_name><last_name>C</last_name></user><deep><user><uid>3</uid>"
                "<first_name>D</first_name><last_name></last_name><photo_200>p3</photo_200>"
                "</user></deep></response>"));
    QVERIFY(friends);
    QCOMPARE(friends->size(), 2);
    QCOMPARE(friends->at(0).uid, OptionalText("1"));
    QCOMPARE(friends->at(0).name, OptionalText("Ann Lee"));
    QCOMPARE(friends->at(0).photo, OptionalText("p1"));
    // An empty last name counts as present. The two names are joined with a blank in between,
    // which is why "D " ends in one.
    QCOMPARE(friends->at(1).name, OptionalText("D "));
    QVERIFY(!XmlExtractHelper::FriendsExtract(QString("<response><user>")));
    QCOMPARE(XmlExtractHelper::FriendsExtract(QString("<error><error_code>5</error_code></error>"))
                 ->size(),
             0);
}

// The function returns nothing, so its effect is read back from UserData. The calls build on each
// other: each one starts from the name and photo that the last one left.
void ReplyParsersTest::userInfoExtract() {
    // Starting values that differ from the reply, so that the checks cannot pass on data left from
    // elsewhere.
    SDK::UserData::setName(QString("old"));
    SDK::UserData::setPhoto(QString("old.png"));
    // Names may come from different "user" elements; the first of each counts.
    XmlExtractHelper::UserInfoExtract(
        QString("<response><user><first_name>Ann</first_name></user><user><first_name>X"
                "</first_name><last_name>Lee</last_name><photo_100>a.png</photo_100></user>"
                "</response>"));
    QCOMPARE(SDK::UserData::name(), OptionalText("Ann Lee"));
    QCOMPARE(SDK::UserData::photo(), OptionalText("a.png"));

    // Without photo_100 the name is still replaced and the earlier photo stays.
    XmlExtractHelper::UserInfoExtract(
        QString("<response><user><first_name>B</first_name><last_name>C</last_name></user>"
                "</response>"));
    QCOMPARE(SDK::UserData::name(), OptionalText("B C"));
    QCOMPARE(SDK::UserData::photo(), OptionalText("a.png"));

    // The first reply lacks a last name, and then nothing is stored, not even its photo "d.png".
    // The error document and the malformed text change nothing either.
    for (const QString& reply : {QString("<response><user><first_name>D</first_name>"
                                         "<photo_100>d.png</photo_100></user></response>"),
                                 QString("<error/>"), QString("not xml")})
        XmlExtractHelper::UserInfoExtract(reply);
    XmlExtractHelper::UserInfoExtract(std::nullopt);
    QCOMPARE(SDK::UserData::name(), OptionalText("B C"));
    QCOMPARE(SDK::UserData::photo(), OptionalText("a.png"));
}

void ReplyParsersTest::extractTrackImageUrl_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<OptionalText>("expected");
    // The head opens the elements around the images, with a prefixed element and a namespace
    // declaration in it, and the tail closes them. Each row puts its images in between.
    const QString head = "<lfm status=\"ok\"><results xmlns:opensearch=\"http://a9.com/-/spec/"
                         "opensearch/1.1/\" for=\"x\"><opensearch:Query role=\"request\"/>"
                         "<artistmatches><artist><name>x</name>";
    const QString tail = "</artist></artistmatches></results></lfm>";
    QTest::newRow("mega with scheme and underscores")
        << head +
               "<image size=\"small\">http://s/a.png</image><image size=\"mega\">"
               "https://lastfm.freetls.fastly.net/i/u/300x300/2a96_cbd8:b.png</image>" +
               tail
        << OptionalText("https://lastfm.freetls.fastly.net/i/u/300x300/2a96_cbd8:b.png");
    // Images are looked at in order, and the first one has no size attribute. That ends the search
    // with no result, although a "mega" image follows.
    QTest::newRow("first image without size") << head +
                                                     "<image>x</image><image size=\"mega\">"
                                                     "http://m</image>" +
                                                     tail
                                              << OptionalText();
    QTest::newRow("no mega") << head + "<image size=\"large\">http://l</image>" + tail
                             << OptionalText();
    // The attribute name is compared with its prefix, so a:size does not stand in for size.
    QTest::newRow("prefixed size is not size")
        << head + "<image a:size=\"mega\">http://m</image>" + tail << OptionalText();
    // A matching image without content gives an empty text, which differs from the absent result
    // when no image matches.
    QTest::newRow("empty mega") << head + "<image size=\"mega\"/>" + tail << OptionalText("");
    QTest::newRow("not xml") << "<lfm>" << OptionalText();
}

void ReplyParsersTest::extractTrackImageUrl() {
    QFETCH(QString, reply);
    QFETCH(OptionalText, expected);
    QCOMPARE(XmlExtractHelper::ExtractTrackImageUrl(reply), expected);
}

// An absent reply has to come out as an absent result, so that callers can pass on a failed
// request without testing it first.
void ReplyParsersTest::absentInputGivesAbsentResult() {
    QVERIFY(!XmlExtractHelper::AudioExtract(std::nullopt));
    QVERIFY(!XmlExtractHelper::ExtractAudioPost(std::nullopt));
    QVERIFY(!XmlExtractHelper::ExtractAudioNews(std::nullopt));
    QVERIFY(!XmlExtractHelper::FriendsExtract(std::nullopt));
    QVERIFY(!XmlExtractHelper::GroupsExtract(std::nullopt));
    QVERIFY(!XmlExtractHelper::AlbomsExtract(std::nullopt));
    QVERIFY(!XmlExtractHelper::ExtractTrackImageUrl(std::nullopt));
}

void ReplyParsersTest::wellFormednessDecides_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("wellFormed");
    // A reply every parser takes something from, with `inner` inside the root, `attrs`
    // on it and `before` / `after` around it.
    const auto reply = [](const QString& inner, const QString& attrs = {},
                          const QString& before = {}, const QString& after = {}) {
        return before + "<response" + attrs + ">" + audio("1") +
               "<group><gid>5</gid><name>G</name><photo_200>p</photo_200></group>"
               "<user><uid>1</uid><first_name>F</first_name><last_name>L</last_name>"
               "<photo_200>p</photo_200><photo_100>q</photo_100></user>"
               "<album><owner_id>1</owner_id><album_id>2</album_id><title>t</title></album>"
               "<image size=\"mega\">M</image>" +
               inner + "</response>" + after;
    };
    QTest::newRow("plain") << reply({}) << true;
    QTest::newRow("references, CDATA, comments, PI, doctype, BOM")
        << reply("<x a='&lt;&#x10000;' b=\"&quot;\">&amp;&#65;<![CDATA[&nbsp;<]]><!--c-->"
                 "<?pi x?></x>",
                 {},
                 QString(QChar(0xFEFF)) + "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                          "<!DOCTYPE response><!-- c -->",
                 "\n<!-- after -->\n")
        << true;
    QTest::newRow("undeclared entity") << reply("<x>&nbsp;</x>") << false;
    QTest::newRow("undeclared entity in attribute") << reply("<x a=\"&copy;\"/>") << false;
    QTest::newRow("entity declared in the document")
        << reply("<x>&e;</x>", {}, "<!DOCTYPE response [<!ENTITY e \"v\">]>") << false;
    QTest::newRow("attribute default declared")
        << reply({}, {}, "<!DOCTYPE response [<!ATTLIST image size CDATA \"mega\">]>") << false;
    QTest::newRow("external document type, unknown entity")
        << reply("<x>&nbsp;</x>", {}, "<!DOCTYPE response SYSTEM \"r.dtd\">") << false;
    QTest::newRow("duplicate attribute") << reply({}, " a=\"1\" a=\"2\"") << false;
    QTest::newRow("duplicate attribute on an inner element")
        << reply("<x" + attributes(numberedNames(9) << "a0") + "/>") << false;
    QTest::newRow("many attributes") << reply({}, attributes(numberedNames(5000))) << true;
    QTest::newRow("many attributes, first and last alike")
        << reply({}, attributes(numberedNames(5000) << "a0")) << false;
    QTest::newRow("many attributes, last two alike")
        << reply({}, attributes(numberedNames(5000) << "a4999")) << false;
    QTest::newRow("names that hash alike")
        << reply({}, attributes(hashAlike + QStringList{"x", "y"})) << true;
    QTest::newRow("names that hash alike, one twice")
        << reply({}, attributes(hashAlike + QStringList{"x", "liquid"})) << false;
    QTest::newRow("many names that hash alike")
        << reply({}, attributes(manyNamesThatHashAlike())) << true;
    QTest::newRow("many names that hash alike, one twice")
        << reply({}, attributes(manyNamesThatHashAlike() << "ahikxwaiqkylaooxziamxfrwahpgniaoxfrw"))
        << false;
    QTest::newRow("control character") << reply(QString("<x>%1</x>").arg(QChar(0x01))) << false;
    QTest::newRow("character reference to NUL") << reply("<x>&#0;</x>") << false;
    QTest::newRow("text after the root") << reply({}, {}, {}, "tail") << false;
    QTest::newRow("element after the root") << reply({}, {}, {}, "<x/>") << false;
    QTest::newRow("']]>' in text") << reply("<x>]]></x>") << false;
    QTest::newRow("'<' in attribute") << reply({}, " a=\"<\"") << false;
    QTest::newRow("'--' in comment") << reply("<!-- a -- b -->") << false;
    QTest::newRow("bare '&'") << reply("<x>a & b</x>") << false;
    QTest::newRow("no space between attributes") << reply({}, " a=\"1\"b=\"2\"") << false;
    QTest::newRow("declaration not first") << reply({}, {}, " <?xml version=\"1.0\"?>") << false;
    QTest::newRow("mismatched end tag") << reply("<x></y>") << false;
}

// Runs every parser on the same reply, so that all of them agree on what is well-formed. Errors
// behind the data count as well: text after the root makes the result absent although all items
// came before it.
void ReplyParsersTest::wellFormednessDecides() {
    QFETCH(QString, reply);
    QFETCH(bool, wellFormed);
    QCOMPARE(XmlExtractHelper::AudioExtract(reply).has_value(), wellFormed);
    // The reply holds neither posts nor items. Presence depends on the form alone, so a
    // well-formed one still gives an empty list here and in the next line.
    QCOMPARE(XmlExtractHelper::ExtractAudioPost(reply).has_value(), wellFormed);
    QCOMPARE(XmlExtractHelper::ExtractAudioNews(reply).has_value(), wellFormed);
    QCOMPARE(XmlExtractHelper::FriendsExtract(reply).has_value(), wellFormed);
    QCOMPARE(XmlExtractHelper::GroupsExtract(reply).has_value(), wellFormed);
    QCOMPARE(XmlExtractHelper::AlbomsExtract(reply).has_value(), wellFormed);
    QCOMPARE(XmlExtractHelper::ExtractTrackImageUrl(reply).has_value(), wellFormed);
    // Reset for every row, because UserInfoExtract has no return value: an unchanged "before" is
    // the only sign of a rejected reply.
    SDK::UserData::setName(QString("before"));
    XmlExtractHelper::UserInfoExtract(reply);
    QCOMPARE(SDK::UserData::name(), OptionalText(wellFormed ? "F L" : "before"));
}

void ReplyParsersTest::deepNestingIsHarmless() {
    // Far deeper than any call stack could follow.
    const int depth = 200000;
    // The same 200000 levels are used three times: around everything, inside the post and inside
    // the image. Audio 2 thus lies below more than 400000 open elements, and recursion by element
    // depth would run out of stack.
    const QString open = QString("<d>").repeated(depth);
    const QString close = QString("</d>").repeated(depth);
    const QString reply = "<response>" + open + audio("1") + "<post><date>0</date><from_id>1" +
                          "</from_id>" + open + audio("2") + close + "</post>" +
                          "<image size=\"mega\">" + open + "x" + close + "</image>" + close +
                          "</response>";
    // The parentheses around the list are needed: the preprocessor does not group by braces and
    // would split the macro argument at the comma.
    QCOMPARE(aids(XmlExtractHelper::AudioExtract(reply)), (QStringList{"1", "2"}));
    // Audio 1 lies outside the post and is left out. No user has uid 1, but an unknown author does
    // not fail the post.
    QCOMPARE(aids(XmlExtractHelper::ExtractAudioPost(reply)), QStringList{"2"});
    // The text of an image includes that of its descendants, so the "x" at the bottom of the
    // nesting is returned.
    QCOMPARE(XmlExtractHelper::ExtractTrackImageUrl(reply), OptionalText("x"));
    QVERIFY(XmlExtractHelper::FriendsExtract(reply));
    QVERIFY(XmlExtractHelper::AlbomsExtract(reply));
}

void ReplyParsersTest::distinctNames_data() {
    using Verdict = SDK::Detail::DistinctNames::Verdict;
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Verdict>("verdict");
    QTest::newRow("few") << QStringList{"a", "b", "ab", "ba"} << Verdict::Distinct;
    QTest::newRow("few, first and last alike")
        << QStringList{"a", "b", "c", "d", "e", "f", "g", "a"} << Verdict::Repeated;
    QTest::newRow("one past the few, first and last alike")
        << (numberedNames(8) << "a0") << Verdict::Repeated;
    QTest::newRow("many") << numberedNames(100000) << Verdict::Distinct;
    QTest::newRow("many, first and last alike")
        << (numberedNames(100000) << "a0") << Verdict::Repeated;
    QTest::newRow("many, prefixes")
        << QStringList{"a",      "aa",      "aaa",      "aaaa",     "aaaaa",
                       "aaaaaa", "aaaaaaa", "aaaaaaaa", "aaaaaaaaa"}
        << Verdict::Distinct;
    QTest::newRow("hash alike") << (hashAlike + QStringList{"x"}) << Verdict::Distinct;
    QTest::newRow("hash alike, one twice")
        << (hashAlike + QStringList{"x", "zinke"}) << Verdict::Repeated;
    // So alike that probing would take quadratic time: left to the slower judge.
    QTest::newRow("crafted to collide") << manyNamesThatHashAlike() << Verdict::Undecided;
}

void ReplyParsersTest::distinctNames() {
    QFETCH(QStringList, names);
    QFETCH(SDK::Detail::DistinctNames::Verdict, verdict);
    std::vector<std::string> bytes;
    for (const QString& name : names)
        bytes.push_back(name.toStdString());
    const std::vector<std::string_view> views(bytes.begin(), bytes.end());
    for (qsizetype i = 0; i + 1 < hashAlike.size(); i += 2)
        QCOMPARE(SDK::Detail::DistinctNames::hash(hashAlike[i].toStdString()),
                 SDK::Detail::DistinctNames::hash(hashAlike[i + 1].toStdString()));
    const QStringList crafted = manyNamesThatHashAlike();
    for (const QString& name : crafted)
        QCOMPARE(SDK::Detail::DistinctNames::hash(name.toStdString()),
                 SDK::Detail::DistinctNames::hash(crafted[0].toStdString()));
    SDK::Detail::DistinctNames check;
    QCOMPARE(check.check(views), verdict);
    // The table is reused from one tag to the next.
    QCOMPARE(check.check(views), verdict);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is declared in a .cpp file, and its generated code has to
// be compiled together with it.
QTEST_GUILESS_MAIN(ReplyParsersTest)
#include "tst_reply_parsers.moc"

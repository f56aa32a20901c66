// The sign-in page without a window: the reply splitter, the grant request as the
// endpoint receives it, and every outcome, against the sandbox through the real HTTP
// client (and a scripted endpoint for the reply the sandbox never sends).

#include "Pages/AudioPages/MyAudioPage.h"
#include "Pages/OtherPages/AuthPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "PromptingVault.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "platform/ApplicationData.h"
#include "platform/Frame.h"
#include "platform/MessageDialog.h"
#include "platform/PasswordVault.h"
#include "platform/Window.h"
#include "sandbox/Sandbox.h"
#include "service/StoredSecret.h"
#include "service/UserData.h"

#include <QDirIterator>
#include <QtTest>

using namespace Zandole;
using Pairs = QList<QPair<QString, QString>>;
using Dictionary = AuthPage::ReplyDictionary;

// Drives the sign-in page through its C++ controls and compares what it did with three records:
// the requests kept by the service, the messages held by the dialog host, and the account in
// SDK::UserData. Apart from the splitter test, which calls a static function on plain text, the
// tests open the page in the frame made by init(). Configuration, account data, window and dialog
// host are shared by the process, so init() and cleanup() put them back around the tests.
// Assertions follow signIn() without a wait, so the token request has to be complete when the
// button handler returns.
Q_DECLARE_METATYPE(std::optional<Dictionary>)

namespace {

// The query of a request as (key, value) pairs in the order sent, values decoded.
Pairs decodedQuery(const QByteArray& rawQuery) {
    // A list keeps order and repeated keys visible to the comparison. The raw text is cut at '&'
    // before decoding, so an encoded one stays in its value: "password=p%26w" gives ("password",
    // "p&w").
    Pairs pairs;
    for (const QByteArray& part : rawQuery.split('&')) {
        const qsizetype equals = part.indexOf('=');
        // The cut is at the first '='. fromPercentEncoding leaves '+' as it is, so a blank sent as
        // '+' would come back as a plus sign and fail the comparison with the typed text.
        pairs.append({QString::fromUtf8(part.left(equals)),
                      QUrl::fromPercentEncoding(part.mid(equals + 1))});
    }
    return pairs;
}

// For tests where the presence and order of the keys matter and the values are checked separately.
QStringList keysOf(const Pairs& pairs) {
    QStringList keys;
    for (const auto& pair : pairs)
        keys.append(pair.first);
    return keys;
}

// Every message the process logs while it lives.
QStringList loggedMessages;
QtMessageHandler previousHandler = nullptr;
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    loggedMessages.append(message);
    previousHandler(type, context, message);
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data supplies the rows
// of its namesake, and init() and cleanup() run around each row, so rows do not share a frame or
// an environment.
class AuthPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void splitter_data();
    void splitter();
    void firstAttemptSendsTheFormInOrder_data();
    void firstAttemptSendsTheFormInOrder();
    void listenerReachesTheShell();
    void captchaAnswerAddsItsKeysAndSignsIn();
    void captchaThenWrongPasswordSendsAnEmptySid();
    void validationShowsTheControl();
    void replyWithNeitherErrorNorToken();
    void incompleteReplies_data();
    void incompleteReplies();
    void storedAccountHandsOverWithoutRequest();
    void storedAccountWaitsForTheKeyring_data();
    void storedAccountWaitsForTheKeyring();
    void signInWaitsForTheKeyringOnce();

private:
    AuthPage* openPage();
    QList<sandbox::Request> tokenRequests() const;
    void signIn(const QString& login, const QString& password);
    // The shell is shown and has shown the user: its user request has ended, which
    // must happen before the shell goes.
    bool shellShown();

    // One service lives for the whole run and is reset by init(). Being declared first, it is
    // destroyed last, after the frame and the pages that talk to it.
    std::unique_ptr<sandbox::Sandbox> m_service;
    std::unique_ptr<test::TestEnvironment> m_environment;
    // Holds the pages. The raw AuthPage pointers used in the tests are borrowed from it and must
    // not be kept past cleanup().
    std::unique_ptr<platform::Frame> m_frame;
};

void AuthPageTest::initTestCase() {
    m_service = std::make_unique<sandbox::Sandbox>();
}

// The environment is made before the stored account is touched, and cleanup() drops it last, so
// the clearing at both ends runs while it exists.
void AuthPageTest::init() {
    m_environment = std::make_unique<test::TestEnvironment>();
    m_service->reset();
    // Installed anew for each test because a test may replace it, as
    // replyWithNeitherErrorNorToken() does with its own endpoint.
    platform::Configuration::SetCurrent(m_service->configuration());
    SDK::UserData::UserDataLocalClear();
    platform::Window::Current().reset();
    m_frame = std::make_unique<platform::Frame>();
}

// The order matters: dialogs go first, then the frame with its pages, then a turn of the event
// loop for deferred deletion. The account is cleared after that, while the environment is still
// there.
void AuthPageTest::cleanup() {
    platform::DialogHost::instance().dismissAll();
    m_frame.reset();
    QTest::qWait(10); // pages released by the frame go once control is back in the loop
    SDK::UserData::UserDataLocalClear();
    m_environment.reset();
}

// Returns null when the frame shows something other than the sign-in page, which is why callers
// verify the pointer before using it.
AuthPage* AuthPageTest::openPage() {
    m_frame->Navigate<AuthPage>();
    return qobject_cast<AuthPage*>(m_frame->Content());
}

// Filters by path so that the counts concern grants alone; the user request made by the shell
// would otherwise be counted too. The query is not part of path, it is kept in rawQuery.
QList<sandbox::Request> AuthPageTest::tokenRequests() const {
    QList<sandbox::Request> found;
    for (const sandbox::Request& request : m_service->requests()) {
        if (request.path == "/token")
            found.append(request);
    }
    return found;
}

// Works on the page the frame currently shows, so openPage() has to come first. A failed QVERIFY
// here marks the test as failed but returns from this helper alone; the caller carries on.
void AuthPageTest::signIn(const QString& login, const QString& password) {
    auto* page = qobject_cast<AuthPage*>(m_frame->Content());
    QVERIFY(page);
    page->loginTextBox.setText(login);
    page->pasPasswordBox.setPassword(password);
    page->StartEnterButtonClick();
}

// False at once when the frame does not show the shell. Otherwise qWaitFor runs the event loop,
// for up to its default of five seconds, until the user's name has arrived.
bool AuthPageTest::shellShown() {
    auto* shell = qobject_cast<MainPage*>(m_frame->Content());
    return shell && QTest::qWaitFor([shell] { return !shell->UserName.Text().isEmpty(); });
}

// An expected value of nullopt means that the reply cannot be split at all, which differs from a
// dictionary that merely lacks a key.
void AuthPageTest::splitter_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<std::optional<Dictionary>>("expected");

    QTest::newRow("quoted pairs")
        << R"({"error":"invalid_client","error_description":"bad login"})"
        << std::optional(Dictionary{{"error", "invalid_client"}, {"error_description", "bad login"}});
    // Bare numbers come out as text: 0 becomes "0" and 42 becomes "42".
    QTest::newRow("quoted token, bare numbers")
        << R"({"access_token":"5f2a9c","expires_in":0,"user_id":42})"
        << std::optional(Dictionary{{"access_token", "5f2a9c"}, {"expires_in", "0"}, {"user_id", "42"}});
    // The bare value is what follows the colon, untrimmed, so the result is " 42" with its leading
    // blank.
    QTest::newRow("blank before a bare number stays")
        << R"({"user_id": 42})" << std::optional(Dictionary{{"user_id", " 42"}});
    // The pieces are flag, true and x; the third is dropped without making the reply fail.
    QTest::newRow("bare value ends at the second colon")
        << R"({"flag":true:x})" << std::optional(Dictionary{{"flag", "true"}});
    // Colons inside a quoted value do not end it, unlike in a bare one. The backslashes are kept
    // at this stage; validationShowsTheControl() checks that they are gone by the time the address
    // is opened.
    QTest::newRow("escaped slashes stay")
        << R"({"error":"need_validation","redirect_uri":"https:\/\/oauth.example\/validate?sid=1"})"
        << std::optional(Dictionary{{"error", "need_validation"},
                                    {"redirect_uri", R"(https:\/\/oauth.example\/validate?sid=1)"}});
    // Without its braces the text is "error":"error_code":14,"error_msg":"Captcha". The first part
    // then reads as key error with value error_code, and the 14 is lost.
    QTest::newRow("nested object flattens")
        << R"({"error":{"error_code":14,"error_msg":"Captcha"}})"
        << std::optional(Dictionary{{"error", "error_code"}, {"error_msg", "Captcha"}});
    // Braces go wherever they stand, not just at the ends, so a{b}c becomes abc.
    QTest::newRow("braces inside a value are dropped")
        << R"({"error_description":"a{b}c"})" << std::optional(Dictionary{{"error_description", "abc"}});
    QTest::newRow("keys compare exactly")
        << R"({"Error":"x","error":"y"})" << std::optional(Dictionary{{"Error", "x"}, {"error", "y"}});

    const std::optional<Dictionary> failure;
    // The comma cuts the description in two, and the remainder, login" with its leading blank, has
    // no colon. One such part fails the whole reply, including the pairs before it.
    QTest::newRow("comma inside a value") << R"({"error":"x","error_description":"bad, login"})" << failure;
    // The last comma is followed by an empty part, which has no key, so it fails like the empty
    // reply in the next row.
    QTest::newRow("trailing comma") << R"({"error":"x",})" << failure;
    QTest::newRow("empty reply") << "" << failure;
    // A repeated key fails the whole reply; neither the first nor the last value wins. The next
    // row expects the same of bare values.
    QTest::newRow("repeated quoted key") << R"({"error":"a","error":"b"})" << failure;
    QTest::newRow("repeated bare key") << R"({"user_id":1,"user_id":2})" << failure;
    QTest::newRow("no colon") << R"({"error"})" << failure;
    QTest::newRow("not JSON at all") << "<html>Bad Gateway</html>" << failure;
}

void AuthPageTest::splitter() {
    QFETCH(QString, reply);
    QFETCH(std::optional<Dictionary>, expected);
    const std::optional<Dictionary> read = AuthPage::ReadReply(reply);
    // QCOMPARE leaves the function on a mismatch, so once this passes both sides hold a value or
    // neither does, and checking read alone is enough before both are dereferenced.
    QCOMPARE(read.has_value(), expected.has_value());
    if (read)
        QCOMPARE(*read, *expected);
}

void AuthPageTest::firstAttemptSendsTheFormInOrder_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "someone" << "wrong-password";
    // Unencoded, '&' would end the pair, '#' would start a fragment and "%41" would arrive as "A".
    // The row passes when each of these, the percent sign included, is itself encoded.
    QTest::newRow("reserved characters") << "a&b=c#d+e f" << "p&w=o#r+d x%41";
    // Characters outside ASCII have to travel as percent-encoded UTF-8, which is how
    // decodedQuery() reads them back.
    QTest::newRow("non-ASCII") << "слушатель" << "пароль№1";
}

// The first attempt sends exactly five keys in the endpoint's order, every form value
// arrives as typed, and the endpoint's refusal (a 401 reply) is read and shown. The
// password is never logged or written to the application's files.
void AuthPageTest::firstAttemptSendsTheFormInOrder() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    loggedMessages.clear();
    AuthPage* page = openPage();
    QVERIFY(page);
    signIn(login, password);

    const QList<sandbox::Request> sent = tokenRequests();
    QCOMPARE(sent.size(), 1);
    // The client values are taken from the active configuration, so the expectation follows
    // whatever the service hands out.
    const platform::Configuration config = m_service->configuration();
    const Pairs expected{{"grant_type", "password"},
                         {"password", password},
                         {"username", login},
                         {"client_id", config.clientId},
                         {"client_secret", config.clientSecret}};
    // Comparing the whole list checks number, order and values at once: a sixth key, such as an
    // empty captcha_sid on a first attempt, would fail here.
    QCOMPARE(decodedQuery(sent.first().rawQuery), expected);
    QCOMPARE(sent.first().method, QByteArray("GET"));

    QCOMPARE(platform::DialogHost::instance().count(), 1);
    // The text is a fixed heading, a line break and the description sent by the endpoint.
    // replyWithNeitherErrorNorToken() expects a heading without colon or second line.
    QCOMPARE(platform::DialogHost::instance().content(),
             QStringLiteral("Ошибка входа:\nUsername or password is incorrect"));
    QVERIFY(page->splog.isVisible());
    QVERIFY(!SDK::UserData::accessToken());

    for (const QString& message : loggedMessages)
        QVERIFY2(!message.contains(password), "the password was logged");
    // Walks the environment's folder with its subfolders, after the attempt has ended, so that
    // files written during sign-in are included.
    QDirIterator files(m_environment->path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // Two spellings are searched for, since a stored request address would hold the encoded
        // one: "p&w" would appear there as "p%26w".
        QVERIFY2(!content.contains(password.toUtf8()) &&
                     !content.contains(QUrl::toPercentEncoding(password)),
                 qPrintable(file.fileName()));
    }
}

void AuthPageTest::listenerReachesTheShell() {
    AuthPage* page = openPage();
    QVERIFY(page);
    signIn(sandbox::logins::kUser, sandbox::logins::kPassword);

    QVERIFY(shellShown());
    QCOMPARE(platform::DialogHost::instance().count(), 0);
    // Stored: the token in the credential store, the user in the settings.
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);
    // The values in memory were emptied just before, so what the next two comparisons find can
    // only have been read back from storage. The result is read without waiting for the load,
    // unlike with the prompting vault further down.
    SDK::UserData::UserDataLocalLoad();
    QCOMPARE(SDK::UserData::accessToken(), std::optional(m_service->accessToken()));
    QCOMPARE(SDK::UserData::userId(), std::optional(m_service->userId()));
    QCOMPARE(platform::ApplicationData::Current().LocalSettingsContainer().boolValue("ReloadNotyfi"),
             std::optional(true));
}

void AuthPageTest::captchaAnswerAddsItsKeysAndSignsIn() {
    AuthPage* page = openPage();
    QVERIFY(page);
    QVERIFY(!page->captchaImage.isVisible());
    signIn(sandbox::logins::kCaptcha, sandbox::logins::kPassword);

    QCOMPARE(platform::DialogHost::instance().content(), QStringLiteral("Для входа потребуется ввести каптчу."));
    QVERIFY(page->captchaImage.isVisible());
    const QUrl picture = page->captchaImage.Source();
    // The query is left out of the comparison because it carries the identifier, which is read
    // separately and has to match the one the page keeps for its next attempt.
    QCOMPARE(picture.toString(QUrl::RemoveQuery), m_service->baseUrl() + "/captcha.png");
    const QString sid = QUrlQuery(picture).queryItemValue("sid");
    QCOMPARE(page->captchaSid, sid);
    // The service gives the answer that belongs to this identifier; an empty one would mean it
    // does not know the identifier.
    const QString answer = m_service->captchaKey(sid);
    QVERIFY(!answer.isEmpty());
    platform::DialogHost::instance().dismissAll();

    page->captchaTextBox.setText(answer);
    page->StartEnterButtonClick();
    const QList<sandbox::Request> sent = tokenRequests();
    QCOMPARE(sent.size(), 2);
    const Pairs second = decodedQuery(sent.last().rawQuery);
    // The two captcha keys are appended after the five of a first attempt, which puts them at
    // indexes 5 and 6 for the checks below.
    QCOMPARE(keysOf(second), QStringList({"grant_type", "password", "username", "client_id",
                                          "client_secret", "captcha_sid", "captcha_key"}));
    QCOMPARE(second[5].second, sid);
    QCOMPARE(second[6].second, answer);
    QVERIFY(shellShown());
    QVERIFY(SDK::UserData::IsStored());
}

// After a captcha exchange, a refused password resets the identifier: the image stays
// and the next attempt sends an empty "captcha_sid".
void AuthPageTest::captchaThenWrongPasswordSendsAnEmptySid() {
    AuthPage* page = openPage();
    QVERIFY(page);
    // The password is wrong from the start, yet the captcha is asked for first; the refusal comes
    // only once the captcha has been answered.
    signIn(sandbox::logins::kCaptcha, "not-the-password");
    const QString sid = page->captchaSid;
    QVERIFY(!sid.isEmpty());
    platform::DialogHost::instance().dismissAll();

    page->captchaTextBox.setText(m_service->captchaKey(sid));
    page->StartEnterButtonClick();
    QCOMPARE(platform::DialogHost::instance().content(),
             QStringLiteral("Ошибка входа:\nUsername or password is incorrect"));
    QCOMPARE(page->captchaSid, QString(""));
    QVERIFY(page->captchaImage.isVisible());

    // Pressed again without touching the form. This is the third grant, after the one that asked
    // for the captcha and the one that was refused.
    page->StartEnterButtonClick();
    const QList<sandbox::Request> sent = tokenRequests();
    QCOMPARE(sent.size(), 3);
    const Pairs third = decodedQuery(sent.last().rawQuery);
    // Skips the five fixed keys, so the list also proves that nothing follows the two captcha
    // keys.
    QCOMPARE(keysOf(third).mid(5), QStringList({"captcha_sid", "captcha_key"}));
    QCOMPARE(third[5].second, QString(""));
    // Checked on the raw query as well: the key is sent with an empty value, not left out.
    QVERIFY(sent.last().rawQuery.contains("&captcha_sid=&captcha_key="));
}

void AuthPageTest::validationShowsTheControl() {
    AuthPage* page = openPage();
    QVERIFY(page);
    QVERIFY(!page->webView.isVisible());
    signIn(sandbox::logins::kValidation, sandbox::logins::kPassword);

    QVERIFY(page->webView.isVisible());
    QVERIFY(page->splog.isVisible());
    // The static pointer has to lead to the control inside this page, since the address in red_url
    // is static too and is not tied to a page.
    QCOMPARE(AuthWebView::rootFrame(), &page->webView);
    // The reply escapes its slashes; the control opens the plain address.
    QVERIFY(AuthWebView::red_url.startsWith(m_service->baseUrl() + "/validate?sid="));
    QCOMPARE(page->webView.webView.Source(), QUrl(AuthWebView::red_url));
    QVERIFY(page->webView.webView.hasNavigated());
    QCOMPARE(platform::DialogHost::instance().count(), 0);
    QVERIFY(!SDK::UserData::accessToken());
}

// The one outcome that the sandbox never answers, from a scripted endpoint with an error
// status: it is read like any reply.
void AuthPageTest::replyWithNeitherErrorNorToken() {
    test::TestHttpServer endpoint;
    endpoint.setReply({500, R"({"status":"maintenance"})", "application/json"});
    platform::Configuration config = m_service->configuration();
    config.tokenEndpoint = endpoint.baseUrl() + "/token";
    // Replaces the configuration for the process. It has to happen before the attempt and lasts
    // until the next init().
    platform::Configuration::SetCurrent(config);

    AuthPage* page = openPage();
    QVERIFY(page);
    signIn("someone", "secret");
    QCOMPARE(endpoint.requests().size(), size_t(1));
    QCOMPARE(platform::DialogHost::instance().count(), 1);
    QCOMPARE(platform::DialogHost::instance().content(), QStringLiteral("Ошибка входа"));
}

// The rows end at different points of the handling, so the flags show how far it got before a key
// was missing.
void AuthPageTest::incompleteReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("dialog"); // empty: none
    QTest::addColumn<bool>("captchaPicture");
    QTest::addColumn<bool>("captchaShown");
    QTest::addColumn<bool>("validationShown");
    QTest::addColumn<bool>("tokenHeld");

    // The message comes before the picture is read, so the dialog appears although nothing else
    // does.
    QTest::newRow("captcha without picture")
        << R"({"error":"need_captcha","captcha_sid":"77"})" << QStringLiteral("Для входа потребуется ввести каптчу.") << false << false
        << false << false;
    // The picture is set before the identifier is read, and the image is made visible after both.
    // With the identifier missing, the image has a source but stays hidden.
    QTest::newRow("captcha without identifier")
        << R"({"error":"need_captcha","captcha_img":"http://127.0.0.1:9/c.png"})" << QStringLiteral("Для входа потребуется ввести каптчу.")
        << true << false << false << false;
    // The blank in the host makes the address invalid, so the source stays empty and the image
    // hidden even though an identifier was sent.
    QTest::newRow("captcha address that is no URI")
        << R"({"error":"need_captcha","captcha_sid":"77","captcha_img":"http://bad host/c.png"})"
        << QStringLiteral("Для входа потребуется ввести каптчу.") << false << false << false << false;
    QTest::newRow("validation without address")
        << R"({"error":"need_validation"})" << QString() << false << false << false << false;
    // An address with this scheme is treated like a missing one: the control stays hidden and gets
    // no source.
    QTest::newRow("validation at a local file")
        << R"({"error":"need_validation","redirect_uri":"file:\/\/\/etc\/passwd"})" << QString() << false
        << false << false << false;
    QTest::newRow("validation as a script")
        << R"({"error":"need_validation","redirect_uri":"javascript:location.reload"})" << QString() << false
        << false << false << false;
    QTest::newRow("error without description")
        << R"({"error":"invalid_client"})" << QString() << false << false << false << false;
    // The splitter rejects the whole reply because of the comma, so not even the error key is seen
    // and no dialog opens.
    QTest::newRow("comma inside the description")
        << R"({"error":"invalid_client","error_description":"bad, login"})" << QString() << false
        << false << false << false;
    // The token is put into memory before user_id is read, so it is held although the sign-in does
    // not complete.
    QTest::newRow("token without user") << R"({"access_token":"abc"})" << QString() << false << false
                                        << false << true;
}

// Replies whose keys run out part of the way: the handling ends silently where the
// missing key is read.
void AuthPageTest::incompleteReplies() {
    QFETCH(QString, reply);
    QFETCH(QString, dialog);
    QFETCH(bool, captchaPicture);
    QFETCH(bool, captchaShown);
    QFETCH(bool, validationShown);
    QFETCH(bool, tokenHeld);

    AuthPage* page = openPage();
    QVERIFY(page);
    // A leftover from an earlier exchange. It must be empty afterwards in every row, including the
    // one whose reply cannot be split, so the reset cannot depend on the reply's content.
    page->captchaSid = "earlier";
    // Hands the reply straight to the handling, with no request and no endpoint involved.
    page->jsonDataParse(reply);

    QCOMPARE(platform::DialogHost::instance().count(), dialog.isEmpty() ? 0 : 1);
    if (!dialog.isEmpty())
        QCOMPARE(platform::DialogHost::instance().content(), dialog);
    QCOMPARE(page->captchaSid, QString(""));
    QCOMPARE(!page->captchaImage.Source().isEmpty(), captchaPicture);
    QCOMPARE(page->captchaImage.isVisible(), captchaShown);
    QCOMPARE(page->webView.isVisible(), validationShown);
    // The browser is the page's own: only a shown validation page gives it an address.
    QCOMPARE(AuthWebView::rootFrame(), &page->webView);
    QCOMPARE(page->webView.webView.Source().isEmpty(), !validationShown);
    QCOMPARE(SDK::UserData::accessToken().has_value(), tokenHeld);
    QVERIFY(!SDK::UserData::userId());
    QVERIFY(m_frame->Content() == page);
    // Nothing was saved: a fresh load finds no account.
    SDK::UserData::UserDataLocalLoad();
    // In the row with a token but no user this shows that the token was in memory alone: the load
    // replaces it with what storage holds, which is nothing.
    QVERIFY(!SDK::UserData::accessToken());
}

void AuthPageTest::storedAccountHandsOverWithoutRequest() {
    SDK::UserData::setAccessToken(m_service->accessToken());
    SDK::UserData::setUserId(m_service->userId());
    SDK::UserData::UserDataLocalSave();
    // Forgets the requests made so far, so the later checks count from the opening of the page.
    m_service->clearRequests();

    AuthPage* page = openPage();
    QVERIFY(page);
    QVERIFY(page->splog.isVisible());
    // The spy is connected before the event loop runs again; Loaded is emitted from there, and a
    // later spy would miss it. Until then the form is still visible.
    QSignalSpy loaded(page, &platform::Page::Loaded);
    QVERIFY(loaded.wait());
    QVERIFY(!page->splog.isVisible());
    QVERIFY(page->ring.IsActive());
    // The shell and the own audio page it opens with are made while the ring turns, so
    // that their views can be built ahead; neither requests anything before it is shown.
    QPointer<MainPage> shell = qobject_cast<MainPage*>(m_frame->PreparedPage());
    // Guarded pointers, so a prepared page that was destroyed early would read as null in the
    // comparisons below and not as a stale address.
    QVERIFY(shell);
    QPointer<platform::Page> ownAudio = shell->ContentFrame.PreparedPage();
    QVERIFY(qobject_cast<MyAudioPage*>(ownAudio.data()));
    QTest::qWait(200);
    QVERIFY(m_frame->Content() == page);
    // The 200 ms stay below the hand-over's 300 ms: both pages exist by now, the sign-in page is
    // still shown, and no request of any kind has gone out.
    QVERIFY(m_service->requests().empty());
    QTRY_VERIFY(qobject_cast<MainPage*>(m_frame->Content()));
    // The page shown must be the very one prepared, not a second one built at hand-over. The same
    // goes for the audio page inside the shell.
    QCOMPARE(m_frame->Content(), shell.data());
    QCOMPARE(shell->ContentFrame.Content(), ownAudio.data());
    // Showing a prepared page also empties its slot in the frame.
    QVERIFY(!m_frame->PreparedPage() && !shell->ContentFrame.PreparedPage());
    QVERIFY(shellShown());
    QVERIFY(tokenRequests().isEmpty());
}

void AuthPageTest::storedAccountWaitsForTheKeyring_data() {
    QTest::addColumn<bool>("opened");
    QTest::newRow("prompt answered") << true;
    QTest::newRow("prompt dismissed") << false;
}

// A locked keyring at start-up: the ring turns for as long as its prompt waits, then
// the stored account hands over, or (dismissed) the form shows and the entry stays.
void AuthPageTest::storedAccountWaitsForTheKeyring() {
    QFETCH(bool, opened);
    auto vault = std::make_shared<test::PromptingVault>();
    platform::PasswordVault::SetCurrent(vault);
    // Token and user are placed straight into the vault and the settings, then cleared from
    // memory, so the page can learn of the account through the pending load alone.
    vault->store(SDK::kVaultResource, "access_token", m_service->accessToken());
    platform::ApplicationData::Current().LocalSettingsContainer().setText("userid", m_service->userId());
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);
    m_service->clearRequests();

    // Started before the page is opened, so the page meets a load that is already waiting on the
    // prompt. The future stays unfinished until answer() is called.
    const QFuture<void> load = SDK::UserData::UserDataLocalLoad();
    AuthPage* page = openPage();
    QVERIFY(page);
    QSignalSpy loaded(page, &platform::Page::Loaded);
    QVERIFY(loaded.wait());
    QVERIFY(!page->splog.isVisible());
    QVERIFY(page->ring.IsActive());
    QTest::qWait(400); // past the hand-over's 300 ms: nothing moves while the prompt waits
    QVERIFY(m_frame->Content() == page);
    QVERIFY(!load.isFinished());

    vault->answer(opened);
    if (opened) {
        QTRY_VERIFY(qobject_cast<MainPage*>(m_frame->Content()));
        QVERIFY(shellShown());
    } else {
        QTRY_VERIFY(page->splog.isVisible());
        QVERIFY(!page->ring.IsActive());
        QVERIFY(m_frame->Content() == page);
        // Dismissing the prompt is not a sign-out: the token must still be in the vault for a
        // later start.
        QCOMPARE(vault->stored(SDK::kVaultResource, "access_token"), m_service->accessToken());
    }
    QVERIFY(tokenRequests().isEmpty());
}

// The account is stored while the keyring waits on its prompt: the ring turns, the
// button is off and further presses send nothing; the shell comes once, when the
// keyring has the account.
void AuthPageTest::signInWaitsForTheKeyringOnce() {
    auto vault = std::make_shared<test::PromptingVault>();
    platform::PasswordVault::SetCurrent(vault);
    AuthPage* page = openPage();
    QVERIFY(page);
    int shells = 0;
    // Counts arrivals at the shell, not just the final content, so a second navigation to it would
    // show up as 2.
    connect(m_frame.get(), &platform::Frame::Navigated, this, [&](const platform::NavigationEventArgs&) {
        shells += qobject_cast<MainPage*>(m_frame->Content()) ? 1 : 0;
    });
    signIn(sandbox::logins::kUser, sandbox::logins::kPassword);
    QVERIFY(page->signingIn());
    QVERIFY(page->ring.IsActive());
    // The token reply has been handled and exactly one vault operation is pending; the sign-in is
    // held between these two steps.
    QCOMPARE(vault->waiting(), 1);
    page->StartEnterButtonClick();
    page->StartEnterButtonClick();
    // Still the single grant of signIn(): the two extra presses were ignored while signingIn()
    // held.
    QCOMPARE(tokenRequests().size(), 1);
    QCOMPARE(m_frame->Content(), page);

    vault->answer(true);
    QTRY_COMPARE(shells, 1);
    QVERIFY(shellShown());
    QCOMPARE(vault->stored(SDK::kVaultResource, "access_token"), m_service->accessToken());
    // Checked again after the shell has loaded, so a grant sent late by one of the ignored presses
    // would be noticed.
    QCOMPARE(tokenRequests().size(), 1);
}

// The application object is created before the test object and outlives it, since pages, timers
// and network replies need its event loop. The result of qExec becomes the exit code, which is
// nonzero when a test fails.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(recordMessage);
    AuthPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_auth_page.moc"

#include "AuthPage.h"

#include "Pages/OtherPages/MainPage.h"
#include "platform/ApplicationData.h"
#include "platform/Configuration.h"
#include "platform/HttpClient.h"
#include "platform/MessageDialog.h"
#include "platform/WebAddress.h"
#include "service/UserData.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <exception>

namespace Zandole {

using platform::HttpClient;

namespace {

bool accountHeld() {
    return SDK::UserData::userId() && SDK::UserData::accessToken();
}

// Shows a message dialog without waiting for it to close.
void showMessage(const QString& text) {
    platform::MessageDialog(text).ShowAsync();
}

// One item of the reply into `dictionary`; false when it cannot be read.
bool readItem(const QString& item, AuthPage::ReplyDictionary& dictionary) {
    const QStringList pieces = item.split('"');
    if (pieces.size() >= 4 && !dictionary.contains(pieces[1])) {
        dictionary.insert(pieces[1], pieces[3]);
        return true;
    }
    // A bare value (a number, a boolean), or a quoted pair whose key is taken: the key
    // from the quoted piece, the value from between the first and second ':'.
    const QStringList colonParts = item.split(':');
    if (pieces.size() < 2 || colonParts.size() < 2 || dictionary.contains(pieces[1]))
        return false;
    dictionary.insert(pieces[1], colonParts[1]);
    return true;
}

} // namespace

AuthPage::AuthPage() {
    captchaSid = QStringLiteral("");
    webView.setVisibility(platform::Visibility::Collapsed);
    captchaImage.setVisibility(platform::Visibility::Collapsed);
    platform::ApplicationData::Current().LocalSettingsContainer().setBool(QStringLiteral("ReloadNotyfi"),
                                                                        true);
    connect(this, &platform::Page::Loaded, this, &AuthPage::Loadeded);
    // Before the validation control subscribes its own handlers, so these run first.
    connect(&webView.webView, &platform::WebView::NavigationStarting, this, &AuthPage::NavigateNext);
    connect(&webView.webView, &platform::WebView::NavigationCompleted, this, &AuthPage::NavCompleted);
}

QUrl AuthPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/AuthPage.qml")); }

void AuthPage::Loadeded() {
    NavMain();
}

void AuthPage::NavMain() {
    QFuture<void> loading = SDK::UserData::AccountLoad();
    if (!loading.isFinished()) {
        splog.setVisibility(platform::Visibility::Collapsed);
        ring.setIsActive(true);
        QPointer<AuthPage> self(this);
        loading.then(QCoreApplication::instance(), [self] {
            if (self)
                self->accountLoaded();
        });
        return;
    }
    if (!accountHeld())
        return;
    splog.setVisibility(platform::Visibility::Collapsed);
    ring.setIsActive(true);
    // The shell and its first page are made now and their views built while the ring
    // turns, so that the navigation finds them ready; nothing is requested before it.
    if (platform::Frame* frame = Frame())
        frame->Prepare<MainPage>();
    QTimer::singleShot(300, this, [this] {
        if (platform::Frame* frame = Frame())
            frame->Navigate<MainPage>();
    });
}

void AuthPage::accountLoaded() {
    if (accountHeld()) {
        NavMain();
        return;
    }
    // No account, or the keyring stayed shut: the form, with the entry left as it is.
    ring.setIsActive(false);
    splog.setVisibility(platform::Visibility::Visible);
}

void AuthPage::setSigningIn(bool value) {
    m_signingIn = value;
    emit signingInChanged();
}

QString AuthPage::TokenRequestAddress() const {
    const platform::Configuration config = platform::Configuration::Current();
    QString address = config.tokenEndpoint + QStringLiteral("?grant_type=password&password=") +
                      HttpClient::EncodeQueryValue(pasPasswordBox.Password()) +
                      QStringLiteral("&username=") + HttpClient::EncodeQueryValue(loginTextBox.Text()) +
                      QStringLiteral("&client_id=") + config.clientId +
                      QStringLiteral("&client_secret=") + config.clientSecret;
    if (captchaImage.isVisible()) {
        address += QStringLiteral("&captcha_sid=") + HttpClient::EncodeQueryValue(captchaSid) +
                   QStringLiteral("&captcha_key=") + HttpClient::EncodeQueryValue(captchaTextBox.Text());
    }
    return address;
}

void AuthPage::StartEnterButtonClick() {
    if (m_signingIn)
        return;
    setSigningIn(true);
    // Every failure, of the request or of the reading, ends the click without a word.
    try {
        const platform::OptionalText reply = HttpClient::Get(TokenRequestAddress());
        if (reply)
            jsonDataParse(*reply);
    } catch (const std::exception&) {
    }
    // A granted sign-in stays under way until the shell is shown.
    if (!ring.IsActive())
        setSigningIn(false);
}

std::optional<AuthPage::ReplyDictionary> AuthPage::ReadReply(const QString& jsonString) {
    QString text = jsonString;
    text.remove('{').remove('}');
    ReplyDictionary dictionary;
    const QStringList items = text.split(',');
    for (const QString& item : items) {
        if (!readItem(item, dictionary))
            return std::nullopt;
    }
    return dictionary;
}

void AuthPage::jsonDataParse(const QString& jsonString) {
    captchaSid = QStringLiteral("");
    const std::optional<ReplyDictionary> read = ReadReply(jsonString);
    if (!read)
        return;
    const ReplyDictionary& reply = *read;
    // A key that the reply lacks ends the handling where it is read.
    if (reply.contains(QStringLiteral("error"))) {
        const QString error = reply.value(QStringLiteral("error"));
        if (error == QLatin1String("need_captcha")) {
            showMessage(captchaText);
            if (!reply.contains(QStringLiteral("captcha_img")))
                return;
            // The server writes '/' in its strings as "\/", which no address parse accepts.
            const QString address = reply.value(QStringLiteral("captcha_img"))
                                        .replace(QStringLiteral("\\/"), QStringLiteral("/"));
            const QUrl picture(address, QUrl::StrictMode);
            if (!picture.isValid() || picture.isRelative())
                return;
            captchaImage.setSource(picture);
            if (!reply.contains(QStringLiteral("captcha_sid")))
                return;
            captchaSid = reply.value(QStringLiteral("captcha_sid"));
            captchaImage.setVisibility(platform::Visibility::Visible);
        } else if (error == QLatin1String("need_validation")) {
            if (!reply.contains(QStringLiteral("redirect_uri")) || !AuthWebView::rootFrame())
                return;
            // The validation page opens in the window's browser: a web address only.
            const QString validation = reply.value(QStringLiteral("redirect_uri")).remove('\\');
            if (!platform::WebAddress::Parse(validation))
                return;
            AuthWebView::red_url = validation;
            AuthWebView::rootFrame()->InitializeWebBrowser();
            webView.setVisibility(platform::Visibility::Visible);
        } else if (reply.contains(QStringLiteral("error_description"))) {
            showMessage(errorText + QStringLiteral(":\n") + reply.value(QStringLiteral("error_description")));
        }
        return;
    }
    if (reply.contains(QStringLiteral("access_token"))) {
        SDK::UserData::setAccessToken(reply.value(QStringLiteral("access_token")));
        if (!reply.contains(QStringLiteral("user_id")))
            return;
        SDK::UserData::setUserId(reply.value(QStringLiteral("user_id")));
        ring.setIsActive(true);
        // The shell follows once the keyring has the account, which may first wait for
        // the person to unlock it.
        QPointer<AuthPage> self(this);
        SDK::UserData::UserDataLocalSave().then(QCoreApplication::instance(), [self] {
            if (self)
                self->showShell();
        });
        return;
    }
    showMessage(errorText);
}

void AuthPage::NavigateNext(platform::WebView*, platform::WebViewNavigationStartingEventArgs&) {
    if (accountHeld())
        showShell();
}

void AuthPage::NavCompleted(platform::WebView*, const platform::WebViewNavigationCompletedEventArgs&) {
    if (accountHeld())
        showShell();
}

void AuthPage::showShell() {
    ring.setIsActive(true);
    if (platform::Frame* frame = Frame())
        frame->Navigate<MainPage>();
}

} // namespace Zandole

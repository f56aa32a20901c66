#pragma once

#include "Controls/AuthWebView.h"
#include "platform/Elements.h"
#include "platform/Page.h"

#include <QMap>
#include <QQmlEngine>
#include <optional>

namespace Zandole {

// The first page of the root frame. With an account stored it hands over to the shell
// 300 ms after it is loaded; otherwise it signs the user in with the token endpoint's
// password grant, through a captcha or the validation page when the endpoint asks.
class AuthPage : public platform::Page {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(platform::UIElement* splog READ splogElement CONSTANT)
    Q_PROPERTY(Zandole::AuthWebView* webView READ validationControl CONSTANT)
    Q_PROPERTY(platform::ProgressRing* ring READ ringElement CONSTANT)
    Q_PROPERTY(platform::TextBlock* loginTextBox READ loginElement CONSTANT)
    Q_PROPERTY(platform::PasswordBox* pasPasswordBox READ passwordElement CONSTANT)
    Q_PROPERTY(platform::ImageState* captchaImage READ captchaImageElement CONSTANT)
    Q_PROPERTY(platform::TextBlock* captchaTextBox READ captchaTextElement CONSTANT)
    // A sign-in is under way (the grant, then the account being stored): the form takes
    // no second one.
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)

public:
    AuthPage();
    QUrl viewSource() const override;

    // The captcha identifier of the last "need_captcha" reply; "" otherwise.
    QString captchaSid;

    platform::UIElement splog;
    AuthWebView webView;
    platform::ProgressRing ring;
    platform::TextBlock loginTextBox;
    platform::PasswordBox pasPasswordBox;
    platform::ImageState captchaImage;
    platform::TextBlock captchaTextBox;

    void Loadeded();
    // With an account stored: collapses the form and shows the shell 300 ms later.
    // While the launch still waits for the keyring, the form stays collapsed and the
    // ring turns until the account is known.
    void NavMain();
    // The password grant; returns once the reply has been read and acted on (the shell
    // follows once the account is stored). Ignored while a sign-in is under way.
    Q_INVOKABLE void StartEnterButtonClick();
    bool signingIn() const { return m_signingIn; }
    void jsonDataParse(const QString& jsonString);
    void NavigateNext(platform::WebView* sender, platform::WebViewNavigationStartingEventArgs& args);
    void NavCompleted(platform::WebView* sender, const platform::WebViewNavigationCompletedEventArgs& args);

    // The grant request: the token endpoint and its query, credentials included (so the
    // address is never logged).
    QString TokenRequestAddress() const;

    // The token endpoint's reply as a dictionary of texts, read with the endpoint's
    // plain splitter: braces dropped, items cut at every ',', each item's key and value
    // taken from its quoted pieces or, for a bare value, from between its first and
    // second ':'. Nothing is unescaped or trimmed. Absent when an item cannot be read or
    // a key occurs twice.
    using ReplyDictionary = QMap<QString, QString>;
    static std::optional<ReplyDictionary> ReadReply(const QString& jsonString);

    static inline const QString captchaText = QStringLiteral("Для входа потребуется ввести каптчу.");
    static inline const QString errorText = QStringLiteral("Ошибка входа");

signals:
    void signingInChanged();

private:
    // Starts the ring and shows the shell in this page's frame.
    void showShell();
    void setSigningIn(bool value);
    // The stored account is known: hand over, or show the form.
    void accountLoaded();

    platform::UIElement* splogElement() { return &splog; }
    AuthWebView* validationControl() { return &webView; }
    platform::ProgressRing* ringElement() { return &ring; }
    platform::TextBlock* loginElement() { return &loginTextBox; }
    platform::PasswordBox* passwordElement() { return &pasPasswordBox; }
    platform::ImageState* captchaImageElement() { return &captchaImage; }
    platform::TextBlock* captchaTextElement() { return &captchaTextBox; }

    bool m_signingIn = false;
};

} // namespace Zandole

// The OAuth token endpoint (password grant, captcha, validation) and its pages.
#include "Media.h"
#include "SandboxPrivate.h"

#include <QRandomGenerator>

namespace sandbox {
namespace {

// A JSON string literal, with '/' written as "\/" as the service writes it in every
// string, so clients meet the escaped form wherever an address stands.
QString jsonString(const QString& text) {
    QString out = "\"";
    for (QChar ch : text) {
        if (ch == '"' || ch == '\\')
            out += '\\' + QString(ch);
        else if (ch == '/')
            out += "\\/";
        else if (ch.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QChar('0'));
        else
            out += ch;
    }
    return out + '"';
}

Reply json(int status, const QString& body) {
    return Reply{status, body.toUtf8(), "application/json; charset=utf-8", {}};
}

Reply oauthError(int status, const QString& error, const QString& description) {
    return json(status, "{\"error\":" + jsonString(error) +
                            ",\"error_description\":" + jsonString(description) + "}");
}

Reply expiredValidation() {
    return Reply::Html(404, page("Проверка", "<p>Ссылка устарела.</p>"));
}

// Every known login shares one password; the login chooses the way in.
bool knownLogin(const QString& login) {
    return login == logins::kUser || login == logins::kCaptcha || login == logins::kValidation ||
           login == logins::kRefused;
}

} // namespace

Reply Sandbox::Private::token(const Params& params) {
    if (params.text("grant_type") != "password" || !params.has("username") ||
        !params.has("password"))
        return oauthError(400, "invalid_request", "Unsupported grant type or missing credentials");
    if (params.text("client_id") != clientId || params.text("client_secret") != clientSecret)
        return oauthError(401, "invalid_client", "Invalid client credentials");
    const QString login = params.text("username");

    if (login == logins::kCaptcha) {
        std::lock_guard lock(mutex);
        const auto it = captchas.find(params.text("captcha_sid"));
        const bool solved = it != captchas.end() && it->second == params.text("captcha_key");
        if (!solved) {
            // Every failed answer gets a new picture, as the old one is used up.
            if (it != captchas.end())
                captchas.erase(it);
            const QString sid = QString::number(100000000 + nextCaptcha++);
            captchas[sid] = QString::number(QRandomGenerator::system()->bounded(10000, 100000));
            return json(
                401, "{\"error\":\"need_captcha\",\"captcha_sid\":" + jsonString(sid) +
                         ",\"captcha_img\":" + jsonString(base + "/captcha.png?sid=" + sid) + "}");
        }
        captchas.erase(it);
    }
    if (!knownLogin(login) || params.text("password") != logins::kPassword)
        return oauthError(401, "invalid_client", "Username or password is incorrect");

    if (login == logins::kValidation || login == logins::kRefused) {
        const QString sid = RandomHex(16);
        {
            std::lock_guard lock(mutex);
            validations[sid] = login == logins::kRefused;
        }
        return json(
            401, "{\"error\":\"need_validation\",\"error_description\":" +
                     jsonString("Open redirect_uri in browser to continue") +
                     ",\"redirect_uri\":" + jsonString(base + "/validate?sid=" + sid) + "}");
    }
    return json(200, "{\"access_token\":" + jsonString(accessToken) +
                         ",\"expires_in\":0,\"user_id\":" + catalogue->userId + "}");
}

Reply Sandbox::Private::captchaImage(const Params& params) {
    QString answer;
    {
        std::lock_guard lock(mutex);
        const auto it = captchas.find(params.text("sid"));
        if (it == captchas.end())
            return Reply::Html(404, page("Not Found", "<p>Unknown captcha.</p>"));
        answer = it->second;
    }
    return Reply{200, media::DigitsPng(answer), "image/png", {}};
}

std::optional<bool> Sandbox::Private::validationRefused(const QString& sid, bool end) {
    std::lock_guard lock(mutex);
    const auto it = validations.find(sid);
    if (it == validations.end())
        return std::nullopt;
    const bool refused = it->second;
    if (end)
        validations.erase(it);
    return refused;
}

Reply Sandbox::Private::validationPage(const Params& params) {
    const QString sid = params.text("sid");
    const std::optional<bool> check = validationRefused(sid, false);
    if (!check)
        return expiredValidation();
    const bool refused = *check;
    const QString confirm = "/validate/confirm?sid=" + sid;
    // The page moves on by itself after a moment, or at once with the button; a plain
    // HTTP client follows the form's address.
    const QString head =
        "<meta http-equiv=\"refresh\" content=\"3;url=" + HtmlEscape(confirm) + "\">";
    const QString text =
        refused ? "<p>Вход с этого устройства запрещён.</p>" : "<p>Подтвердите вход в аккаунт.</p>";
    const QString form = "<form action=\"/validate/confirm\" method=\"get\">"
                         "<input type=\"hidden\" name=\"sid\" value=\"" +
                         HtmlEscape(sid) + "\"><button type=\"submit\">" +
                         (refused ? "Продолжить" : "Подтвердить") + "</button></form>";
    return Reply::Html(200, page("Проверка входа", text + form, head));
}

Reply Sandbox::Private::validationConfirm(const Params& params) {
    // Each check ends once: a granted one hands out the token a single time, and a
    // reloaded refusal shows the expired page instead of redirecting again.
    const std::optional<bool> check = validationRefused(params.text("sid"), true);
    if (!check)
        return expiredValidation();
    const bool refused = *check;
    const QString redirect = base + "/blank.html";
    if (refused) {
        return Reply::Redirect(redirect + "#error=access_denied&error_reason=user_denied"
                                          "&error_description=User%20denied%20your%20request");
    }
    return Reply::Redirect(redirect + "#access_token=" + accessToken +
                           "&expires_in=0&user_id=" + catalogue->userId);
}

} // namespace sandbox

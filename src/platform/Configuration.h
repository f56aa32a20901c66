#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace platform {

class ConfigurationError : public std::runtime_error {
public:
    explicit ConfigurationError(const QString& message);
};

// The endpoints and application credentials, read from one INI file at start-up. No
// value is compiled in. The file is found, in this order, at the path given with
// --config PATH, at $ZANDOLE_CONFIG, or at $XDG_CONFIG_HOME/zandole/zandole.conf.
//
//   [ormelo]
//   rest_base = https://.../method/      REST base address, ending in "/method/"
//   token_endpoint = https://.../token   password grant endpoint
//   validation_redirect = https://...    address the validation page redirects to
//   client_id = ...
//   client_secret = ...
//   [lastfm]
//   auth_page = https://.../api/auth/?   web authorisation page, ending in "?"
//   service = https://.../2.0/           web service address, ending in "/2.0/"
//   redirect_uri = http://127.0.0.1      loopback callback address
//   api_key = ...
//   secret = ...
struct Configuration {
    QString restBase;
    QString tokenEndpoint;
    QString validationRedirect;
    QString clientId;
    QString clientSecret;
    QString lastFmAuthPage;
    QString lastFmService;
    QString lastFmRedirectUri;
    QString lastFmApiKey;
    QString lastFmSecret;

    // Reads a configuration file; a missing file or key is a ConfigurationError.
    static Configuration FromFile(const QString& path);
    // Writes `config` in the format FromFile reads (the sandbox hands it to clients).
    static void WriteFile(const Configuration& config, const QString& path);
    // The path chosen from the command line and the environment (see above).
    static QString LocatePath(const QStringList& arguments);

    // The configuration in force for the process.
    static Configuration Current();
    static void SetCurrent(const Configuration& config);
};

} // namespace platform

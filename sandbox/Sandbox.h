#pragma once

#include "platform/Configuration.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace sandbox {

// Logins the token endpoint knows. Every one of them signs in as the seeded user (the
// same token and user identifier); what differs is the way there.
namespace logins {
inline constexpr char kPassword[] = "sandbox";    // the password of every login below
inline constexpr char kUser[] = "listener";       // grants the token at once
inline constexpr char kCaptcha[] = "captcha";     // asks for a captcha first
inline constexpr char kValidation[] = "validate"; // sends the user to the validation page
inline constexpr char kRefused[] = "refused";     // the validation page refuses the user
} // namespace logins

// Faults that audio replies can be given; the default value is a well-behaved reply.
struct AudioFaults {
    qint64 bytesPerSecond = 0;    // > 0: the body is sent at no more than this rate
    bool noContentLength = false; // no Content-Length: the body ends when the connection closes
    qint64 dropAfterBytes = -1;   // >= 0: the connection is cut after this many body bytes
    int status = 0;               // an HTTP error status (404, 500) instead of the audio
};

// One track of the seeded catalogue as the service lists it.
struct Track {
    QString aid;
    QString ownerId; // a group's tracks carry its negative identifier
    QString artist;
    QString title;
    int duration = 0; // seconds; the audio file plays exactly this long
    QString url;      // the audio file, served by the sandbox
    QString albumId;  // empty when the track is in no album

    bool operator==(const Track&) const = default;
};

// One track.scrobble call as the sandbox received it.
struct Scrobble {
    QString artist;
    QString track;
    QString timestamp;
    QString sessionKey;
    bool accepted = false; // false: answered with status="failed" and errorCode
    int errorCode = 0;
};

// One request as the sandbox received it. Queries and bodies hold what the client sent,
// credentials and tokens included: they are kept in memory for tests and never written.
struct Request {
    QByteArray method;
    QByteArray path;
    QByteArray rawQuery; // exactly as sent, without '?'
    QByteArray body;
    QByteArray range; // the Range header, empty when none was sent
};

// A stand-in Ormelo and Last.fm service on 127.0.0.1: the REST methods, the token
// endpoint with its captcha and validation steps, the validation page, the Last.fm
// authorisation page and web service, and an audio file for every track. It serves on
// threads of its own from construction to destruction; every member is thread-safe.
class Sandbox {
public:
    struct Options {
        quint16 port = 0; // 0 picks a free port
        // Appended to every track title and artist, album title, person's and group's
        // name: a catalogue of hostile names for tests of how views show them.
        QString nameSuffix;
    };

    Sandbox();
    // Throws std::runtime_error when the port cannot be bound.
    explicit Sandbox(Options options);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT"

    // A client configuration that points every endpoint at this sandbox. Secrets (the
    // client secret, the Last.fm shared secret) are drawn afresh for every sandbox.
    platform::Configuration configuration() const;
    void writeConfiguration(const QString& path) const;

    // The seeded, signed-in account.
    QString accessToken() const;
    QString userId() const;
    // A Last.fm session of the seeded Last.fm user, valid for track.scrobble.
    QString lastFmSessionKey() const;
    QString lastFmUserName() const;

    // The user's own list as it stands (audio.add, audio.restore and audio.delete
    // change it), and every track of the catalogue.
    QList<Track> userTracks() const;
    QList<Track> catalogue() const;
    // The bytes served at a track's url (a WAV file); empty for an unknown address.
    QByteArray audioFile(const QString& url) const;
    // An address that serves a WAV file of exactly `bytes` bytes (at least 44),
    // generated while it is sent; see LargeAudioBytes for its content.
    QString largeAudioUrl(qint64 bytes) const;

    // Faults for every audio reply, or for the one address `url` (which then wins).
    void setAudioFaults(const AudioFaults& faults);
    void setAudioFaults(const QString& url, const AudioFaults& faults);
    void clearAudioFaults();

    // The answer the captcha picture of `sid` shows; empty for an unknown sid.
    QString captchaKey(const QString& sid) const;

    std::vector<Scrobble> scrobbles() const;
    std::vector<Request> requests() const;
    void clearRequests();

    // Back to the seed: the user's list, issued captchas and Last.fm tokens, faults,
    // scrobbles and requests. Tokens, secrets and the port stay.
    void reset();

    class Private;

private:
    std::unique_ptr<Private> d;
};

// Bytes [offset, offset + length) of the file served at largeAudioUrl(total).
QByteArray LargeAudioBytes(qint64 total, qint64 offset, qint64 length);

} // namespace sandbox

#pragma once

#include "platform/Text.h"

#include <QFuture>

namespace SDK {

using platform::OptionalText;

// The signed-in social-network account. Process-wide values; the REST calls read them
// from worker tasks while the UI thread may assign them, so each access is guarded.
class UserData {
public:
    static OptionalText accessToken();
    static void setAccessToken(const OptionalText& value);
    static OptionalText userId();
    static void setUserId(const OptionalText& value);
    static OptionalText photo();
    static void setPhoto(const OptionalText& value);
    static OptionalText name();
    static void setName(const OptionalText& value);

    // True when both the token and the user identifier are present.
    static bool IsStored();

    // Sets userId from its setting at once. Without a "userid" there is no stored
    // account: accessToken is absent and the load is finished at once. Otherwise
    // accessToken is set once the credential store has answered (absent when not
    // stored), unless a token was assigned meanwhile. Also starts the one read of the
    // Last.fm session key, which the load does not wait for. The store may wait for the
    // person to unlock it. Call on the UI thread.
    static QFuture<void> UserDataLocalLoad();
    // The running launch load; finished when none runs.
    static QFuture<void> AccountLoad();
    // Writes accessToken and userId; an absent value removes the stored one. "userid"
    // is removed at once and written again only once the credential store keeps the
    // token (not when it holds it for this run only, or declined it), so that a save cut
    // short leaves no account rather than a mixed one. Finishes then; never fails.
    static QFuture<void> UserDataLocalSave();
    // Removes the stored token and "userid", then sets all four members absent at once;
    // the removal from the credential store goes on in the background.
    static QFuture<void> UserDataLocalClear();
};

// Turns the validation redirect's fragment into the account.
class AccessDataExtracting {
public:
    static void GetData(const OptionalText& dataString);
};

} // namespace SDK

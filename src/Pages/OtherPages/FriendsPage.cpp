/*
 * Loads the user's friends, groups them by the first character of the name and shows the groups in
 * a grid or, on a phone, a list. StartLoad begins the fetch on a worker task; its result goes to
 * showFriends, which hands the groups to the list model and then lets taps through. A tap comes
 * back as one index counted across the groups, which the model turns into the friend whose audio
 * page is opened.
 */
#include "FriendsPage.h"

#include "Pages/AudioPages/FriendAudioPage.h"
#include "Pages/PageContinuation.h"
#include "app/App.h"
#include "service/GetXmlDataHelper.h"

#include <QMap>
#include <QtConcurrent>

namespace Zandole {

using SDK::GetXmlDataHelper;
using SDK::XmlExtractHelper;
using FriendList = SDK::XmlExtractHelper::FriendList;

// --- Grouped view ---

QList<FriendsGroupedView::Group> FriendsGroupedView::GroupByFirstCharacter(const FriendList& friends) {
    // Keyed by the code unit; a friend without a name stands before every letter.
    QMap<int, FriendList> byKey;
    for (const SDK::Data::Friends& friendRecord : friends) {
        const QString name = friendRecord.name.value_or(QString());
        // The key -1 lies below every code unit, and the map is walked in ascending key order, so
        // nameless friends come first. "Анна", "Борис", "Алла" give 0x0410 with Анна and Алла,
        // then 0x0411 with Борис.
        byKey[name.isEmpty() ? -1 : name.at(0).unicode()].append(friendRecord);
    }
    QList<Group> groups;
    groups.reserve(byKey.size());
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        groups.append({it.key() < 0 ? QString() : QString(QChar(char16_t(it.key()))), it.value()});
    return groups;
}

void FriendsGroupedView::setSource(QList<Group> groups) {
    // Groups and first indexes change together inside the reset, because data() reads both by the
    // same row.
    beginResetModel();
    m_groups = std::move(groups);
    m_firstIndex.clear();
    int next = 0;
    // Groups of 3, 2 and 4 friends get the first indexes 0, 3 and 5.
    for (const Group& group : m_groups) {
        m_firstIndex.append(next);
        next += static_cast<int>(group.friends.size());
    }
    endResetModel();
    emit countChanged();
}

const SDK::Data::Friends* FriendsGroupedView::itemAt(int index) const {
    if (index < 0)
        return nullptr;
    // Each group passed over takes its size off the index: with groups of 3 and 2 friends, index 4
    // becomes 1, the second friend of the second group. The pointer leads into m_groups, so it
    // must not be kept across setSource().
    for (const Group& group : m_groups) {
        if (index < group.friends.size())
            return &group.friends.at(index);
        index -= static_cast<int>(group.friends.size());
    }
    return nullptr;
}

int FriendsGroupedView::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_groups.size());
}

QVariant FriendsGroupedView::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_groups.size())
        return {};
    const Group& group = m_groups.at(index.row());
    switch (role) {
    case KeyRole:
        return group.key;
    case FriendsRole: {
        QVariantList friends;
        friends.reserve(group.friends.size());
        // Numbering goes on from the group's first index, so the number given to the view is the
        // one itemAt() resolves.
        int viewIndex = m_firstIndex.at(index.row());
        for (const SDK::Data::Friends& friendRecord : group.friends) {
            friends.append(QVariantMap{{QStringLiteral("name"), friendRecord.name.value_or(QString())},
                                       {QStringLiteral("photo"), friendRecord.photo.value_or(QString())},
                                       {QStringLiteral("index"), viewIndex++}});
        }
        return friends;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> FriendsGroupedView::roleNames() const {
    return {{KeyRole, "key"}, {FriendsRole, "friends"}};
}

// --- Page ---

FriendsPage::FriendsPage() : _friends(FriendList{}) {
    // A phone shows the list, any other device the grid.
    const bool phone = App::IsPhone();
    MFriendsList.setVisibility(phone ? platform::Visibility::Visible : platform::Visibility::Collapsed);
    FriendsList.setVisibility(phone ? platform::Visibility::Collapsed : platform::Visibility::Visible);
}

QUrl FriendsPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/FriendsPage.qml")); }

void FriendsPage::SelectMenuEntry() { SelectMenu(4, QStringLiteral("ДРУЗЬЯ")); }

void FriendsPage::StartLoad(const platform::NavigationEventArgs&) { SetSourceFriendsList(); }

QFuture<void> FriendsPage::SetSourceFriendsList() {
    // Captures nothing, so the worker task never touches the page; the result is stored by the
    // continuation.
    auto fetch = [] { return XmlExtractHelper::FriendsExtract(GetXmlDataHelper::GetFriendsContent()); };
    return continueOnPage(QtConcurrent::run(fetch), this, [](FriendsPage& page, const std::optional<FriendList>& friends) {
        page._friends = friends;
        page.showFriends();
    });
}

void FriendsPage::showFriends() {
    // The dereference below relies on this having returned true for an absent list.
    if (ShowInformationUnlessListed(_friends, noFriendsText))
        return;
    FriendsListColl.setSource(FriendsGroupedView::GroupByFirstCharacter(*_friends));
    FriendsList.setSelectedIndex(-1);
    navigationRoot = true;
    progressRing.setIsActive(false);
}

void FriendsPage::FriendsList_ItemClick(int index) {
    const SDK::Data::Friends* friendRecord = FriendsListColl.itemAt(index);
    if (!friendRecord || !navigationRoot || !Frame())
        return;
    // The variant holds a copy of the record, so the target page does not depend on this model's
    // storage.
    Frame()->Navigate<FriendAudioPage>(QVariant::fromValue(*friendRecord));
}

} // namespace Zandole

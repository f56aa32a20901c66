#pragma once

#include "Pages/ListPage.h"
#include "service/XmlExtractHelper.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QQmlEngine>
#include <optional>

namespace Zandole {

// The friends grouped by the first character of their name (the friends page's
// collection view source). One row per group, with its key and its friends; the
// friends in view order are those of the groups one after the other, and a friend's
// view index is its place in that order.
class FriendsGroupedView : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCountValue NOTIFY countChanged)

public:
    struct Group {
        QString key; // the first UTF-16 code unit of the names; empty for an empty name
        SDK::XmlExtractHelper::FriendList friends;
    };
    enum Roles { KeyRole = Qt::UserRole + 1, FriendsRole };

    using QAbstractListModel::QAbstractListModel;

    // Groups `friends` by the first code unit of `name`, as it stands (no case change,
    // no folding): groups in ascending order of that code unit, friends in list order
    // within a group.
    static QList<Group> GroupByFirstCharacter(const SDK::XmlExtractHelper::FriendList& friends);

    void setSource(QList<Group> groups);
    const QList<Group>& Source() const { return m_groups; }
    // The friend at view index `index`; null out of range.
    const SDK::Data::Friends* itemAt(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    int rowCountValue() const { return rowCount(); }

    QList<Group> m_groups;
    QList<int> m_firstIndex; // per group: the view index of its first friend
};

// The user's friends, grouped by the first character of their names; a tap opens the
// friend's audio page. A list page: cached and restored as such, fetched once per
// instance and never refreshed.
class FriendsPage : public ListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::FriendsGroupedView* FriendsListColl READ friendsListColl CONSTANT)
    Q_PROPERTY(platform::ListViewState* FriendsList READ friendsList CONSTANT)
    Q_PROPERTY(platform::ListViewState* MFriendsList READ mFriendsList CONSTANT)

public:
    FriendsPage();
    QUrl viewSource() const override;

    // The last fetched friends; none after a failed fetch.
    std::optional<SDK::XmlExtractHelper::FriendList> _friends;
    // True once a non-empty list is on screen; taps navigate only then.
    bool navigationRoot = false;

    FriendsGroupedView FriendsListColl;
    // The grid of a desktop and the list of a phone; both show FriendsListColl.
    platform::ListViewState FriendsList;
    platform::ListViewState MFriendsList;

    static inline const QString noFriendsText = QStringLiteral("У вас нет друзей.");

    // Fetches the friends on a worker task and shows them; finishes when they are shown.
    QFuture<void> SetSourceFriendsList();
    // A tap on the friend at view index `index`.
    Q_INVOKABLE void FriendsList_ItemClick(int index);

protected:
    void SelectMenuEntry() override;
    void StartLoad(const platform::NavigationEventArgs& e) override;

private:
    void showFriends();

    FriendsGroupedView* friendsListColl() { return &FriendsListColl; }
    platform::ListViewState* friendsList() { return &FriendsList; }
    platform::ListViewState* mFriendsList() { return &MFriendsList; }
};

} // namespace Zandole

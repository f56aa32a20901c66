#pragma once

#include "Pages/ListPage.h"
#include "service/XmlExtractHelper.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QQmlEngine>

namespace Zandole {

// An observable list of groups: rows are only ever appended.
class GroupsCollection : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCountValue NOTIFY countChanged)

public:
    enum Roles { GidRole = Qt::UserRole + 1, NameRole, PhotoRole };

    using QAbstractListModel::QAbstractListModel;

    void append(const SDK::Data::Groups& group);
    const SDK::XmlExtractHelper::GroupList& items() const { return m_groups; }
    // The group at `row`; null out of range.
    const SDK::Data::Groups* itemAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    int rowCountValue() const { return rowCount(); }

    SDK::XmlExtractHelper::GroupList m_groups;
};

// The groups the user belongs to, in the order of the reply; a tap opens the group's
// audio page. A list page: cached and restored as such, fetched once per instance and
// never refreshed.
class GroupsPage : public ListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::GroupsCollection* groupsCollection READ collection CONSTANT)
    Q_PROPERTY(platform::ListViewState* GroupsList READ groupsList CONSTANT)
    Q_PROPERTY(platform::ListViewState* MGroupsList READ mGroupsList CONSTANT)

public:
    GroupsPage();
    QUrl viewSource() const override;

    // The groups on screen.
    GroupsCollection groupsCollection;
    // The grid of a desktop and the list of a phone; the visible one shows
    // groupsCollection.
    platform::ListViewState GroupsList;
    platform::ListViewState MGroupsList;

    static inline const QString noGroupsText = QStringLiteral("Вы не состоите ни в одой из групп.");

    // Fetches the groups on a worker task and shows them; finishes when they are shown.
    QFuture<void> SetSourceGroupsList();
    // A tap on the group at `row`.
    Q_INVOKABLE void GroupsList_ItemClick(int row);

protected:
    void SelectMenuEntry() override;
    void StartLoad(const platform::NavigationEventArgs& e) override;

private:
    void showGroups(const std::optional<SDK::XmlExtractHelper::GroupList>& groups);

    GroupsCollection* collection() { return &groupsCollection; }
    platform::ListViewState* groupsList() { return &GroupsList; }
    platform::ListViewState* mGroupsList() { return &MGroupsList; }
};

} // namespace Zandole

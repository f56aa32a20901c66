/*
 * Loads the user's groups on a worker task and shows them as a flat list, on a phone in one
 * control and elsewhere in another. The constructor binds the chosen control to the still empty
 * collection; showGroups later appends the fetched records, and the rows reach the view through
 * the model's insert signals. A tap is resolved by its row to a record, which is passed on to the
 * group's audio page.
 */
#include "GroupsPage.h"

#include "Pages/AudioPages/GroupAudioPage.h"
#include "Pages/PageContinuation.h"
#include "app/App.h"
#include "service/GetXmlDataHelper.h"

#include <QtConcurrent>

namespace Zandole {

using SDK::GetXmlDataHelper;
using SDK::XmlExtractHelper;
using GroupList = SDK::XmlExtractHelper::GroupList;

// --- Collection ---

void GroupsCollection::append(const SDK::Data::Groups& group) {
    const int row = rowCount();
    // First and last are the same row, since one record is added: with 3 groups held, the new one
    // is row 3. The list may change only between the begin and end calls.
    beginInsertRows({}, row, row);
    m_groups.append(group);
    endInsertRows();
    emit countChanged();
}

const SDK::Data::Groups* GroupsCollection::itemAt(int row) const {
    // The pointer leads into m_groups and may dangle after the next append(), so use it at once.
    return row >= 0 && row < m_groups.size() ? &m_groups.at(row) : nullptr;
}

int GroupsCollection::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_groups.size());
}

QVariant GroupsCollection::data(const QModelIndex& index, int role) const {
    // An invalid index and a row out of range both end up as null here and yield an empty variant.
    const SDK::Data::Groups* group = index.isValid() ? itemAt(index.row()) : nullptr;
    if (!group)
        return {};
    switch (role) {
    case GidRole:
        return group->gid.value_or(QString());
    case NameRole:
        return group->name.value_or(QString());
    case PhotoRole:
        return group->photo.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupsCollection::roleNames() const {
    return {{GidRole, "gid"}, {NameRole, "name"}, {PhotoRole, "photo"}};
}

// --- Page ---

GroupsPage::GroupsPage() {
    // A phone shows the groups in the list, any other device in the grid; the other
    // one stays collapsed and without items.
    const bool phone = App::IsPhone();
    platform::ListViewState& shown = phone ? MGroupsList : GroupsList;
    platform::ListViewState& hidden = phone ? GroupsList : MGroupsList;
    shown.setItemsSource(QVariant::fromValue<QObject*>(&groupsCollection));
    shown.setVisibility(platform::Visibility::Visible);
    hidden.setVisibility(platform::Visibility::Collapsed);
}

QUrl GroupsPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/GroupsPage.qml")); }

void GroupsPage::SelectMenuEntry() { SelectMenu(5, QStringLiteral("ГРУППЫ")); }

void GroupsPage::StartLoad(const platform::NavigationEventArgs&) { SetSourceGroupsList(); }

QFuture<void> GroupsPage::SetSourceGroupsList() {
    auto fetch = [] { return XmlExtractHelper::GroupsExtract(GetXmlDataHelper::GetGroupsContent()); };
    return continueOnPage(QtConcurrent::run(fetch), this,
                          [](GroupsPage& page, const std::optional<GroupList>& groups) { page.showGroups(groups); });
}

void GroupsPage::showGroups(const std::optional<GroupList>& groups) {
    if (ShowInformationUnlessListed(groups, noGroupsText))
        return;
    // Rows go after those already held and nothing is cleared, so this counts on an empty
    // collection; a second run would list the groups twice.
    for (const SDK::Data::Groups& group : *groups)
        groupsCollection.append(group);
    progressRing.setIsActive(false);
}

void GroupsPage::GroupsList_ItemClick(int row) {
    const SDK::Data::Groups* group = groupsCollection.itemAt(row);
    if (!group || !Frame())
        return;
    // Passes a copy of the record, not the pointer into the collection.
    Frame()->Navigate<GroupAudioPage>(QVariant::fromValue(*group));
}

} // namespace Zandole

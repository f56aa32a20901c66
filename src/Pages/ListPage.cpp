/*
 * Keeps one page instance per page class so that going back shows the earlier view without a new
 * load. OnNavigatedFrom stores the instance on leaving, and OnNavigatedTo either restores it or
 * clears the entry and starts a load.
 */
#include "ListPage.h"

#include "Pages/OtherPages/MainPage.h"

#include <QHash>

namespace Zandole {

namespace {

QHash<const QMetaObject*, platform::PagePtr>& caches() {
    static QHash<const QMetaObject*, platform::PagePtr> registry;
    return registry;
}

} // namespace

ListPage::ListPage(QObject* parent) : platform::Page(parent) {
    ProbablyViewInform.setVisibility(platform::Visibility::Collapsed);
}

// The first lookup of a class inserts an empty entry. Such an insertion may move the others, so
// the returned reference should not be kept across lookups.
platform::PagePtr& ListPage::cacheOf(const QMetaObject* pageClass) { return caches()[pageClass]; }

void ListPage::DropAllCaches() {
    // Moved out first: releasing a page may touch the registry again.
    auto dropped = std::move(caches());
    // A moved-from container has no promised content, so it is emptied explicitly.
    caches().clear();
    dropped.clear();
}

platform::PagePtr ListPage::displayedInstance(platform::PagePtr page) {
    while (page && page->Content())
        page = page->Content();
    return page;
}

void ListPage::ShowInformation(const QString& text) {
    ProbablyText.setText(text);
    ProbablyViewInform.setVisibility(platform::Visibility::Visible);
    progressRing.setIsActive(false);
}

void ListPage::SelectMenu(int n, const QString& title) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(n, title);
}

void ListPage::OnNavigatedTo(const platform::NavigationEventArgs& e) {
    PrepareNavigation(e);
    SelectMenuEntry();
    // Going back with nothing cached falls through to a normal load.
    if (e.NavigationMode == platform::NavigationMode::Back && frame()) {
        Restore(frame());
        return;
    }
    frame().reset();
    // The ring starts before the load, since ShowInformation may stop it as early as inside
    // StartLoad.
    progressRing.setIsActive(true);
    StartLoad(e);
}

void ListPage::Restore(const platform::PagePtr& cached) { setContent(displayedInstance(cached)); }

void ListPage::OnNavigatedFrom(const platform::NavigationEventArgs& e) {
    if (e.NavigationMode == platform::NavigationMode::Back)
        frame().reset();
    else if (Frame() && Frame()->Content() == this)
        frame() = Frame()->ContentPtr();
    OnLeaving(e);
}

} // namespace Zandole

#pragma once

#include "platform/Elements.h"
#include "platform/Frame.h"

#include <QQmlEngine>
#include <optional>

namespace Zandole {

// The base of the nine list pages of the content frame (the seven track list pages,
// see TrackListPage, and the friends and groups pages): how a list page is opened,
// left, cached and restored, with the loading ring and the information panel.
//
// The page cache: every list page class has one cached instance, its `frame`, kept in a
// registry by the page class (its meta-object), so a page gets it without declaring
// anything: `frame()` inside the page, `ListPage::frameOf<PopularPage>()` from outside
// (the own audio page drops the other pages' caches with it). A page class must have
// its own Q_OBJECT, as every page has anyway.
//
// The navigation rule (OnNavigatedTo and OnNavigatedFrom are final; pages fill in the
// hooks):
//   arriving: PrepareNavigation(e); SelectMenuEntry() (the header title and menu entry,
//   usually SelectMenu(n, title)); then, on a Back navigation while `frame` holds an
//   instance, Restore(cached) (nothing is fetched, the ring is not touched); otherwise
//   `frame` := none, progressRing active, StartLoad(e).
//   leaving: `frame` := this instance unless the navigation is Back (then none);
//   then OnLeaving(e).
//
// Restore shows the cached instance's live view again (list, grouping, scroll position,
// selection) by making it this instance's content; TrackListPage also prepares its
// records again. The instance that is shown is always the one at the end of the
// content chain (displayedPage), so caching a restored instance does not nest views.
//
// A minimal list page:
//
//   class GroupsPage : public ListPage {
//       Q_OBJECT
//       QML_ANONYMOUS
//   public:
//       QUrl viewSource() const override;
//   protected:
//       void SelectMenuEntry() override { SelectMenu(5, QStringLiteral("ГРУППЫ")); }
//       void StartLoad(const platform::NavigationEventArgs&) override { SetSourceGroupsList(); }
//   };
class ListPage : public platform::Page {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(platform::ProgressRing* progressRing READ progressRingState CONSTANT)
    Q_PROPERTY(platform::UIElement* ProbablyViewInform READ probablyViewInform CONSTANT)
    Q_PROPERTY(platform::TextBlock* ProbablyText READ probablyText CONSTANT)

public:
    explicit ListPage(QObject* parent = nullptr);

    platform::ProgressRing progressRing;
    platform::UIElement ProbablyViewInform;
    platform::TextBlock ProbablyText;

    // The cached instance of this page's class; none when nothing is cached.
    platform::PagePtr& frame() { return cacheOf(metaObject()); }
    template <typename PageClass>
    static platform::PagePtr& frameOf() {
        return cacheOf(&PageClass::staticMetaObject);
    }
    // Drops every cached list page (tests; the end of the shell).
    static void DropAllCaches();

    // The instance whose view stands for `page`: the end of its content chain.
    static platform::PagePtr displayedInstance(platform::PagePtr page);

    // The information panel with `text`, the ring stopped.
    void ShowInformation(const QString& text);

    // The panel's text when the friends or groups could not be fetched or read (the
    // track list pages have texts of their own).
    static inline const QString loadErrorText =
        QStringLiteral("Произошла ошибка загрузки данных. Проверьте подключение к интернету.");

protected:
    void OnNavigatedTo(const platform::NavigationEventArgs& e) final;
    void OnNavigatedFrom(const platform::NavigationEventArgs& e) final;

    // Page-specific preparation, run first on arrival.
    virtual void PrepareNavigation(const platform::NavigationEventArgs&) {}
    // Sets the header title and the menu selection (SelectMenu).
    virtual void SelectMenuEntry() = 0;
    // Shows the cached instance again (this page's content := the cached instance).
    virtual void Restore(const platform::PagePtr& cached);
    // Starts the page's load; the ring is active already.
    virtual void StartLoad(const platform::NavigationEventArgs& e) = 0;
    // Run after `frame` was set on leaving.
    virtual void OnLeaving(const platform::NavigationEventArgs&) {}

    // The information panel for a fetch that failed (loadErrorText) or brought no entry
    // (`emptyText`); false, and nothing shown, when `list` has entries to show.
    template <typename List>
    bool ShowInformationUnlessListed(const std::optional<List>& list, const QString& emptyText) {
        if (list && !list->isEmpty())
            return false;
        ShowInformation(list ? emptyText : loadErrorText);
        return true;
    }

    // The shell's GetSelected(n, title); nothing without a shell.
    static void SelectMenu(int n, const QString& title);

private:
    static platform::PagePtr& cacheOf(const QMetaObject* pageClass);

    platform::ProgressRing* progressRingState() { return &progressRing; }
    platform::UIElement* probablyViewInform() { return &ProbablyViewInform; }
    platform::TextBlock* probablyText() { return &ProbablyText; }
};

} // namespace Zandole

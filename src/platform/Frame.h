#pragma once

#include "Page.h"

#include <QList>
#include <QObject>

namespace platform {

// One entry of a frame's history: the page type and the parameter it was opened with.
struct PageStackEntry {
    PageType SourcePageType;
    QVariant Parameter;
};

struct NavigationFailedEventArgs {
    QString SourcePageType;
    QString Message;
    bool Handled = false;
};

// A navigation host with a back and forward history. Navigating makes a new instance
// of the page type (pages that should come back as they were keep their instance
// themselves); the frame holds only the page it shows.
//
// Order of a navigation: the new page is made, the shown page gets OnNavigatedFrom,
// Content switches, the new page gets OnNavigatedTo, Navigated is raised, and the new
// page's Loaded follows once control returns to the event loop.
class Frame : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* content READ contentObject NOTIFY ContentChanged)
    Q_PROPERTY(bool canGoBack READ CanGoBack NOTIFY BackStackChanged)

public:
    explicit Frame(QObject* parent = nullptr);
    ~Frame() override;

    // False when the page could not be made (NavigationFailed was raised).
    bool Navigate(const PageType& type, const QVariant& parameter = {});
    template <typename T>
    bool Navigate(const QVariant& parameter = {}) {
        return Navigate(PageType::of<T>(), parameter);
    }

    bool CanGoBack() const { return !m_backStack.isEmpty(); }
    bool CanGoForward() const { return !m_forwardStack.isEmpty(); }
    void GoBack();
    void GoForward();

    const QList<PageStackEntry>& BackStack() const { return m_backStack; }
    const QList<PageStackEntry>& ForwardStack() const { return m_forwardStack; }
    // Empties the history behind the page shown; CanGoBack follows at once.
    void ClearBackStack();

    // The page shown; null before the first navigation.
    Page* Content() const { return m_content.get(); }
    const PagePtr& ContentPtr() const { return m_content; }
    // The type of the page shown; invalid before the first navigation.
    const PageType& CurrentSourcePageType() const { return m_currentType; }

    QString Language;

signals:
    void ContentChanged();
    // The back history changed (a navigation, or ClearBackStack): CanGoBack may differ.
    void BackStackChanged();
    void Navigated(const platform::NavigationEventArgs& e);
    void NavigationFailed(platform::NavigationFailedEventArgs& e);

private:
    bool navigate(const PageType& type, const QVariant& parameter, NavigationMode mode);
    QObject* contentObject() const { return m_content.get(); }

    PagePtr m_content;
    PageType m_currentType;
    QVariant m_currentParameter;
    QList<PageStackEntry> m_backStack;
    QList<PageStackEntry> m_forwardStack;
};

} // namespace platform

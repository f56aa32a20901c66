#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

namespace platform {

class Frame;
class Page;

using PagePtr = std::shared_ptr<Page>;

// How a page was reached or left.
enum class NavigationMode { New, Back, Forward, Refresh };

struct NavigationEventArgs {
    platform::NavigationMode NavigationMode = NavigationMode::New;
    QVariant Parameter;
    // The class name of the page navigated to.
    QString SourcePageType;
};

// A page type as navigation names it: the class name and how to make an instance.
class PageType {
public:
    PageType() = default;
    PageType(QString name, std::function<PagePtr()> create)
        : m_name(std::move(name)), m_create(std::move(create)) {}

    template <typename T>
    static PageType of();

    const QString& name() const { return m_name; }
    bool isValid() const { return bool(m_create); }
    PagePtr create() const { return m_create(); }
    bool operator==(const PageType& other) const { return m_name == other.m_name; }

private:
    QString m_name;
    std::function<PagePtr()> m_create;
};

// A page shown in a Frame. The page object holds all state and handlers; its view
// (a QML file named by viewSource) only binds to it. A page without a view works the
// same, which is how the tests drive pages.
//
// A page's Content is the page whose view is shown for it: itself unless it was set to
// another (cached) instance, whose live view is then shown again as it was left.
class Page : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* displayedPage READ displayedPage NOTIFY ContentChanged)
    Q_PROPERTY(QUrl viewSource READ viewSource CONSTANT)

public:
    explicit Page(QObject* parent = nullptr);
    ~Page() override;

    // The frame that shows this page; null before the first navigation to it.
    platform::Frame* Frame() const { return m_frame; }

    // Shows `page`'s view in place of this page's own (null: this page's own view).
    void setContent(PagePtr page);
    const PagePtr& Content() const { return m_content; }
    // The page whose view is shown for this one, following Content.
    Page* displayedPage();

    // The QML view of this page; empty for a page without a view.
    virtual QUrl viewSource() const { return {}; }

    // Makes a page object managed by a shared pointer; it is deleted on its own thread
    // once the last reference is dropped (a view may still reference it for a moment).
    template <typename T, typename... Args>
    static std::shared_ptr<T> make(Args&&... args);

protected:
    friend class platform::Frame;
    virtual void OnNavigatedTo(const NavigationEventArgs& e);
    virtual void OnNavigatedFrom(const NavigationEventArgs& e);
    // The page was made ahead of its navigation (Frame::Prepare); it may prepare what it
    // will show. Nothing may be requested or shown here: the navigation comes later, or
    // never.
    virtual void OnPrepared() {}

signals:
    // The page has been shown (after OnNavigatedTo, once control returned to the loop).
    void Loaded();
    void ContentChanged();
    // The last reference is gone; the page is deleted once control returns to the loop.
    // Its view item goes first.
    void released();

private:
    platform::Frame* m_frame = nullptr;
    PagePtr m_content;
};

void deletePageLater(Page* page);

template <typename T, typename... Args>
std::shared_ptr<T> Page::make(Args&&... args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* page) { deletePageLater(page); });
}

template <typename T>
PageType PageType::of() {
    return PageType(QString::fromLatin1(T::staticMetaObject.className()), [] { return Page::make<T>(); });
}

} // namespace platform

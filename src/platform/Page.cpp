#include "Page.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

Page::Page(QObject* parent) : QObject(parent) {}

Page::~Page() = default;

void Page::setContent(PagePtr page) {
    m_content = page.get() == this ? nullptr : std::move(page);
    emit ContentChanged();
}

Page* Page::displayedPage() {
    Page* page = this;
    while (page->m_content)
        page = page->m_content.get();
    return page;
}

void Page::OnNavigatedTo(const NavigationEventArgs&) {}
void Page::OnNavigatedFrom(const NavigationEventArgs&) {}

void deletePageLater(Page* page) {
    // A view item may still hold the page during this event; the loop deletes it next.
    emit page->released();
    if (QCoreApplication::instance() && page->thread() == QThread::currentThread())
        page->deleteLater();
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(page, [page] { delete page; }, Qt::QueuedConnection);
    else
        delete page;
}

} // namespace platform

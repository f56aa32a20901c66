#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <utility>

namespace Zandole {

// Continues `future` on the UI thread with `next`, unless `page` is gone by then. The
// application object is the continuation's context, since a page may be destroyed while
// its worker runs (a context destroyed before its continuation is not allowed).
template <typename Page, typename Next>
QFuture<void> continueOnPage(QFuture<void> future, Page* page, Next next) {
    return future.then(QCoreApplication::instance(), [guard = QPointer<Page>(page), next = std::move(next)] {
        if (guard)
            next(*guard);
    });
}

template <typename T, typename Page, typename Next>
QFuture<void> continueOnPage(QFuture<T> future, Page* page, Next next) {
    return future.then(QCoreApplication::instance(), [guard = QPointer<Page>(page), next = std::move(next)](const T& value) {
        if (guard)
            next(*guard, value);
    });
}

} // namespace Zandole

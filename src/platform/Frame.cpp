/*
 * Shows one page at a time and keeps a back and a forward history around it. Each move ends in
 * navigate, which takes the page made ahead by Prepare or creates one, swaps it in and raises the
 * events in order. GoBack and GoForward shift the history themselves before calling it, so
 * navigate only touches the stacks for a new navigation.
 */
#include "Frame.h"

#include <QMetaObject>
#include <QPointer>
#include <exception>

namespace platform {

Frame::Frame(QObject* parent) : QObject(parent) {}

Frame::~Frame() = default;

bool Frame::Navigate(const PageType& type, const QVariant& parameter) {
    return navigate(type, parameter, NavigationMode::New);
}

void Frame::GoBack() {
    if (m_backStack.isEmpty())
        return;
    // With A and B in the back stack and C shown, this leaves A there, puts C on the forward stack
    // and shows B.
    const PageStackEntry entry = m_backStack.takeLast();
    if (m_currentType.isValid())
        m_forwardStack.append({m_currentType, m_currentParameter});
    navigate(entry.SourcePageType, entry.Parameter, NavigationMode::Back);
}

void Frame::GoForward() {
    if (m_forwardStack.isEmpty())
        return;
    const PageStackEntry entry = m_forwardStack.takeLast();
    if (m_currentType.isValid())
        m_backStack.append({m_currentType, m_currentParameter});
    navigate(entry.SourcePageType, entry.Parameter, NavigationMode::Forward);
}

void Frame::ClearBackStack() {
    m_backStack.clear();
    emit BackStackChanged();
}

Page* Frame::Prepare(const PageType& type) {
    if (m_prepared && m_preparedType == type)
        return m_prepared.get();
    // A page prepared for another type is dropped first; the empty type serves only to discard it.
    takePrepared({});
    try {
        if (type.isValid())
            m_prepared = type.create();
    } catch (const std::exception&) {
        // The navigation makes it again and reports what fails.
    }
    if (!m_prepared)
        return nullptr;
    m_preparedType = type;
    m_prepared->OnPrepared();
    emit PreparedPageChanged();
    return m_prepared.get();
}

PagePtr Frame::takePrepared(const PageType& type) {
    if (!m_prepared)
        return {};
    // The member is emptied before the signal, so a handler that reads PreparedPage already finds
    // null.
    PagePtr prepared = std::move(m_prepared);
    const bool matches = m_preparedType == type;
    m_prepared.reset();
    m_preparedType = {};
    emit PreparedPageChanged();
    return matches ? prepared : nullptr;
}

bool Frame::navigate(const PageType& type, const QVariant& parameter, NavigationMode mode) {
    emit Navigating({mode, parameter, type.name()});
    PagePtr page = takePrepared(type);
    QString failure;
    try {
        if (!page && type.isValid())
            page = type.create();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!page) {
        NavigationFailedEventArgs failed{type.name(), failure, false};
        emit NavigationFailed(failed);
        return false;
    }

    const NavigationEventArgs args{mode, parameter, type.name()};
    // Keeps the replaced page alive until this method returns, so handlers of ContentChanged and
    // Navigated run before this reference goes.
    PagePtr previous = m_content;
    if (previous)
        previous->OnNavigatedFrom(args);
    if (mode == NavigationMode::New) {
        if (m_currentType.isValid())
            m_backStack.append({m_currentType, m_currentParameter});
        // A new navigation branches off, so the pages ahead no longer follow from the one shown.
        m_forwardStack.clear();
    }
    page->m_frame = this;
    m_content = page;
    m_currentType = type;
    m_currentParameter = parameter;
    emit ContentChanged();
    emit BackStackChanged();
    page->OnNavigatedTo(args);
    emit Navigated(args);
    // A weak pointer, because the page may be replaced and destroyed before the queued call runs;
    // Loaded is then skipped.
    QPointer<Page> shown = page.get();
    QMetaObject::invokeMethod(
        this,
        [shown] {
            if (shown)
                emit shown->Loaded();
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace platform

/*
 * Holds the window state that the QML side binds to. Setters store the value and emit its signal
 * without comparing it to the old one, and the view settings share a single signal.
 */
#include "Window.h"

#include "Frame.h"

namespace platform {

Window& Window::Current() {
    // Made on first use and kept until the process ends.
    static Window window;
    return window;
}

void Window::setContent(Frame* frame) {
    m_content = frame;
    emit contentChanged();
}

QObject* Window::contentObject() const { return m_content.data(); }

void Window::setBoundsWidth(double width) {
    m_width = width;
    emit boundsChanged();
}

void Window::Activate() {
    m_activated = true;
    emit activatedChanged();
}

void Window::SetDesiredBoundsMode(ApplicationViewBoundsMode mode) {
    m_boundsMode = mode;
    emit viewChanged();
}

void Window::SetPreferredMinSize(double width, double height) {
    m_minWidth = width;
    m_minHeight = height;
    emit viewChanged();
}

void Window::SetTitleBarColors(QColor, QColor, QColor background, QColor foreground) {
    m_background = background;
    m_foreground = foreground;
    emit viewChanged();
}

// The width is kept, since the QML window reports it; hence boundsChanged is not emitted.
void Window::reset() {
    m_content = nullptr;
    m_activated = false;
    m_boundsMode = ApplicationViewBoundsMode::UseVisible;
    m_minWidth = m_minHeight = 0;
    m_background = m_foreground = QColor();
    emit contentChanged();
    emit activatedChanged();
    emit viewChanged();
}

} // namespace platform

#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

namespace platform {

class Frame;

enum class ApplicationViewBoundsMode { UseVisible, UseCoreWindow };

// The application's one window as the pages see it: its content (the root frame), its
// width, and the view settings start-up makes. The QML window binds to these values and
// reports its width back.
class Window : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* content READ contentObject NOTIFY contentChanged)
    Q_PROPERTY(double boundsWidth READ BoundsWidth WRITE setBoundsWidth NOTIFY boundsChanged)
    Q_PROPERTY(bool activated READ isActivated NOTIFY activatedChanged)
    Q_PROPERTY(double minimumWidth READ minimumWidth NOTIFY viewChanged)
    Q_PROPERTY(double minimumHeight READ minimumHeight NOTIFY viewChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY viewChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor NOTIFY viewChanged)

public:
    static Window& Current();

    Frame* Content() const { return m_content; }
    void setContent(Frame* frame);

    double BoundsWidth() const { return m_width; }
    void setBoundsWidth(double width);

    // Shows the window.
    void Activate();
    bool isActivated() const { return m_activated; }

    // ApplicationView
    void SetDesiredBoundsMode(ApplicationViewBoundsMode mode);
    ApplicationViewBoundsMode DesiredBoundsMode() const { return m_boundsMode; }
    void SetPreferredMinSize(double width, double height);
    double minimumWidth() const { return m_minWidth; }
    double minimumHeight() const { return m_minHeight; }
    // The title-bar colours; the window manager draws the title bar and its buttons
    // itself, so the window takes the bar's colours as its own background and
    // foreground and has no use for the buttons' colours.
    void SetTitleBarColors(QColor buttonBackground, QColor buttonForeground, QColor background,
                           QColor foreground);
    QColor backgroundColor() const { return m_background; }
    QColor foregroundColor() const { return m_foreground; }

    // Forgets the content and settings (tests start each case from a fresh window).
    void reset();

signals:
    void contentChanged();
    void boundsChanged();
    void activatedChanged();
    void viewChanged();

private:
    QObject* contentObject() const;

    QPointer<Frame> m_content;
    double m_width = 1280;
    bool m_activated = false;
    ApplicationViewBoundsMode m_boundsMode = ApplicationViewBoundsMode::UseVisible;
    double m_minWidth = 0;
    double m_minHeight = 0;
    QColor m_background, m_foreground;
};

} // namespace platform

#pragma once

#include "platform/Elements.h"
#include "platform/Storyboard.h"
#include "service/NotifyChannel.h"

#include <QQmlEngine>

namespace Zandole {

// The banner that shows each notice of the notice channel over the shell: it comes in,
// stays for the display time and leaves, unless the user closes it first.
class Notify : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::NotifyElement* NotifyContext READ notifyContext CONSTANT)
    Q_PROPERTY(platform::UIElement* NotifyBorder READ notifyBorder CONSTANT)
    Q_PROPERTY(platform::UIElement* CloseButton READ closeButton CONSTANT)
    Q_PROPERTY(platform::Storyboard* ShowNotifyStoryboard READ showStoryboard CONSTANT)
    Q_PROPERTY(platform::Storyboard* HideNotifyStoryboard READ hideStoryboard CONSTANT)

public:
    explicit Notify(QObject* parent = nullptr);

    static NotifyElement& NotifyContext() { return NotifyChannel::NotifyContext(); }

    // How long each show run keeps the banner up (3000 ms; tests shorten it).
    static inline int displayTime = 3000;

    bool flag = false;
    bool but_flag = false;
    platform::Storyboard ShowNotifyStoryboard{250};
    platform::Storyboard HideNotifyStoryboard{400};
    platform::UIElement NotifyBorder;
    platform::UIElement CloseButton;

    void ShowNotyfi();
    void AnimationCompleted();
    Q_INVOKABLE void CloseButton_Click();

private:
    NotifyElement* notifyContext() { return &NotifyContext(); }
    platform::UIElement* notifyBorder() { return &NotifyBorder; }
    platform::UIElement* closeButton() { return &CloseButton; }
    platform::Storyboard* showStoryboard() { return &ShowNotifyStoryboard; }
    platform::Storyboard* hideStoryboard() { return &HideNotifyStoryboard; }
};

} // namespace Zandole

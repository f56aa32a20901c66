/*
 * Shows the banner on a change of the shared notice and hides it after displayTime or on a click.
 * `flag` is raised by a show and lowered by its timer or a click. `but_flag` is up from a click
 * until a hide animation completes; a timer that fires meanwhile starts no second hide.
 */
#include "Notify.h"

#include <QPointer>
#include <QTimer>

namespace Zandole {

Notify::Notify(QObject* parent) : QObject(parent) {
    NotifyBorder.setVisibility(platform::Visibility::Collapsed);
    connect(&NotifyContext(), &NotifyElement::PropertyChanged, this, &Notify::ShowNotyfi);
    connect(&HideNotifyStoryboard, &platform::Storyboard::Completed, this, &Notify::AnimationCompleted);
}

void Notify::ShowNotyfi() {
    CloseButton.setIsEnabled(true);
    flag = true;
    NotifyBorder.setVisibility(platform::Visibility::Visible);
    ShowNotifyStoryboard.Begin();
    QTimer::singleShot(displayTime, this, [this] {
        if (!but_flag) {
            CloseButton.setIsEnabled(false);
            HideNotifyStoryboard.Begin();
        }
        flag = false;
    });
}

void Notify::AnimationCompleted() {
    // If a new notice has raised `flag` during the hide animation, the border stays up for it.
    if (!flag)
        NotifyBorder.setVisibility(platform::Visibility::Collapsed);
    but_flag = false;
}

void Notify::CloseButton_Click() {
    flag = false;
    but_flag = true;
    HideNotifyStoryboard.Begin();
}

} // namespace Zandole

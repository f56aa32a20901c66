/*
 * Keeps the one notice shown to the user and carries new notices to the thread its model lives on.
 * SetNotify assigns glyph and text there, and each setter stores before it signals.
 */
#include "NotifyChannel.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>

namespace Zandole {

void NotifyElement::OnPropertyChanged(const QString& name) {
    if (isSignalConnected(QMetaMethod::fromSignal(&NotifyElement::PropertyChanged)))
        emit PropertyChanged(name);
}

void NotifyElement::setNotifyText(const QString& value) {
    m_notifyText = value;
    emit NotifyTextChanged();
    OnPropertyChanged(QStringLiteral("NotifyText"));
}

void NotifyElement::setGlyph(const QString& value) {
    m_glyph = value;
    emit GlyphChanged();
    OnPropertyChanged(QStringLiteral("Glyph"));
}

NotifyElement& NotifyChannel::NotifyContext() {
    static NotifyElement* const element = [] {
        // Never deleted, so references to it stay valid for queued calls. It may be created on a
        // worker thread, hence the move to the application's thread.
        auto* created = new NotifyElement;
        if (auto* app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return *element;
}

void NotifyChannel::SetNotify(const QString& icon, const QString& text) {
    NotifyElement& element = NotifyContext();
    // Icon and text are captured by copy because a queued call runs after SetNotify has returned.
    auto post = [&element, icon, text] {
        element.setGlyph(icon);
        element.setNotifyText(text);
    };
    if (QThread::currentThread() == element.thread()) {
        post();
        return;
    }
    QMetaObject::invokeMethod(&element, post, Qt::QueuedConnection);
}

} // namespace Zandole

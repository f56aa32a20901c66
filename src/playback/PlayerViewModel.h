#pragma once

#include "NowAudio.h"

#include <QObject>

namespace ViewModels {

// The view-model of the player page and the mini player: the shared now-playing state
// and the player commands. The commands are static and take the pressed control and
// the event data; each does nothing while the player is Closed.
class PlayerViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(Zandole::Helpers::NowAudio* track MEMBER track CONSTANT)

public:
    explicit PlayerViewModel(QObject* parent = nullptr);

    // The shared now-playing state.
    Zandole::Helpers::NowAudio* track;

    static void previosButton_Click(QObject* sender, QObject* e);
    static void nextButton_Click(QObject* sender, QObject* e);
    static void playButton_Click(QObject* sender, QObject* e);
    // The sender is a toggle button; its "checked" property is read.
    static void ShuffleButton_Click(QObject* sender, QObject* e);
    static void RepeatButton_Click(QObject* sender, QObject* e);
    static void AddButton_Click(QObject* sender, QObject* e);
    // Downloads the current track into the music library; a failure is silent.
    static void DownloadButton_Click(QObject* sender, QObject* e);

signals:
    // Declared for the views' bindings; never raised.
    void PropertyChanged(const QString& name);
};

} // namespace ViewModels

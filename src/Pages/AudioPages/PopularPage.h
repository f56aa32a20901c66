#pragma once

#include "GroupedTrackListPage.h"

#include <QQmlEngine>

namespace Zandole {

// The page of the social network's popular tracks, shown plain or grouped as chosen last on this page type.
class PopularPage : public GroupedTrackListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::AudioListElement* MyAudioList READ myAudioList CONSTANT)

public:
    PopularPage();
    QUrl viewSource() const override;

    // The grouping chosen last on this page type; 0 (plain) when the process starts.
    static inline int SourceNum = 0;

    AudioListElement& MyAudioList() { return TrackList(); }

    // The load; not awaited by its callers.
    void GetAudioListSource();

protected:
    void SelectMenuEntry() override;
    void StartLoad(const platform::NavigationEventArgs&) override { GetAudioListSource(); }

private:
    AudioListElement* myAudioList() { return &TrackList(); }
};

} // namespace Zandole

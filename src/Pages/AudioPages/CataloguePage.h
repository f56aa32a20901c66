#pragma once

#include "GroupedTrackListPage.h"

#include <QQmlEngine>

namespace Zandole {

// A page of one of the social network's catalogue lists (the popular and the recommended
// tracks): the list is the page's MyAudioList, fetched by the page's GetAudioListSource
// whenever the page is opened anew, and shown plain or grouped as chosen last on the
// page type.
class CataloguePage : public GroupedTrackListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::AudioListElement* MyAudioList READ myAudioList CONSTANT)

public:
    using GroupedTrackListPage::GroupedTrackListPage;

    AudioListElement& MyAudioList() { return TrackList(); }

    // The load; not awaited by its callers.
    virtual void GetAudioListSource() = 0;

protected:
    void StartLoad(const platform::NavigationEventArgs&) override { GetAudioListSource(); }

private:
    AudioListElement* myAudioList() { return &TrackList(); }
};

} // namespace Zandole

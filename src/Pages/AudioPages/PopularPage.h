#pragma once

#include "CataloguePage.h"

#include <QQmlEngine>

namespace Zandole {

// The page of the social network's popular tracks, shown plain or grouped as chosen last on this page type.
class PopularPage : public CataloguePage {
    Q_OBJECT
    QML_ANONYMOUS

public:
    PopularPage();
    QUrl viewSource() const override;

    // The grouping chosen last on this page type; 0 (plain) when the process starts.
    static inline int SourceNum = 0;

    void GetAudioListSource() override;

protected:
    void SelectMenuEntry() override;
};

} // namespace Zandole

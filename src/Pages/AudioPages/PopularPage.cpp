/*
 * Supplies the popular tracks to the catalogue page base, which gets the grouping kept in
 * SourceNum and a callable that fetches and extracts the list when it runs.
 */
#include "PopularPage.h"

#include "service/GetXmlDataHelper.h"
#include "service/XmlExtractHelper.h"

namespace Zandole {

PopularPage::PopularPage() : CataloguePage(SourceNum) {}

QUrl PopularPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/PopularPage.qml")); }

void PopularPage::SelectMenuEntry() { SelectMenu(3, QStringLiteral("ПОПУЛЯРНЫЕ")); }

void PopularPage::GetAudioListSource() {
    LoadCatalogueList([] { return SDK::XmlExtractHelper::AudioExtract(SDK::GetXmlDataHelper::GetPopularAudioContent()); });
}

} // namespace Zandole
